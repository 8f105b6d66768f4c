#include "dialog.h"

namespace olvex::sipua {

namespace {

NameAddr withoutTag(NameAddr party)
{
    party.params.removeIf([](const auto &param) {
        return param.first.compare(QLatin1String("tag"), Qt::CaseInsensitive) == 0;
    });
    return party;
}

QString contactTarget(const SipMessage &message)
{
    const QList<NameAddr> contacts = message.nameAddrs(QStringLiteral("contact"));
    return contacts.isEmpty() ? QString() : contacts.first().uri;
}

} // namespace

Dialog Dialog::asUac(const SipMessage &request, const SipMessage &response)
{
    Dialog dialog;
    dialog.callId = request.callId();
    dialog.localTag = request.fromTag();
    dialog.remoteTag = response.toTag();
    dialog.local = withoutTag(request.from().value_or(NameAddr {}));
    dialog.remote = withoutTag(response.to().value_or(NameAddr {}));
    dialog.remoteTarget = contactTarget(response);
    if (dialog.remoteTarget.isEmpty())
        dialog.remoteTarget = request.requestUri();
    const QStringList recordRoutes = response.headerValues(QStringLiteral("record-route"));
    for (auto it = recordRoutes.crbegin(); it != recordRoutes.crend(); ++it)
        dialog.routeSet.append(*it);
    dialog.localCseq = request.cseqNumber();
    return dialog;
}

Dialog Dialog::asUas(const SipMessage &request, const QString &localTag)
{
    Dialog dialog;
    dialog.callId = request.callId();
    dialog.localTag = localTag;
    dialog.remoteTag = request.fromTag();
    dialog.local = withoutTag(request.to().value_or(NameAddr {}));
    dialog.remote = withoutTag(request.from().value_or(NameAddr {}));
    dialog.remoteTarget = contactTarget(request);
    dialog.routeSet = request.headerValues(QStringLiteral("record-route"));
    dialog.remoteCseq = request.cseqNumber();
    return dialog;
}

bool Dialog::matches(const QString &messageCallId, const QString &ourTag, const QString &theirTag) const
{
    return callId == messageCallId && localTag == ourTag && remoteTag == theirTag;
}

std::optional<SipMessage> Dialog::makeRequest(const QString &method, quint32 cseq) const
{
    QString requestUri = remoteTarget;
    QStringList routes = routeSet;
    if (!routes.isEmpty()) {
        const auto first = NameAddr::parse(routes.first());
        const auto firstUri = first ? parseUri(first->uri) : std::nullopt;
        if (!firstUri)
            return std::nullopt;
        if (!firstUri->hasParam(QStringLiteral("lr"))) {
            // Strict routing: the first route becomes the Request-URI, the target goes last.
            requestUri = first->uri;
            routes.removeFirst();
            routes.append(QLatin1Char('<') + remoteTarget + QLatin1Char('>'));
        }
    }
    auto request = SipMessage::request(method, requestUri);
    if (!request)
        return std::nullopt;
    NameAddr from = local;
    from.setParam(QStringLiteral("tag"), localTag);
    NameAddr to = remote;
    if (!remoteTag.isEmpty())
        to.setParam(QStringLiteral("tag"), remoteTag);
    request->addHeader(QStringLiteral("From"), from.toString());
    request->addHeader(QStringLiteral("To"), to.toString());
    request->addHeader(QStringLiteral("Call-ID"), callId);
    request->setCseq(cseq, method);
    for (const QString &route : routes)
        request->addHeader(QStringLiteral("Route"), route);
    return request;
}

void Dialog::refreshTarget(const SipMessage &message)
{
    const QString target = contactTarget(message);
    if (!target.isEmpty())
        remoteTarget = target;
}

bool Dialog::acceptRemoteCseq(quint32 cseq)
{
    if (remoteCseq && cseq <= *remoteCseq)
        return false;
    remoteCseq = cseq;
    return true;
}

} // namespace olvex::sipua

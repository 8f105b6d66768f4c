#include "call_end_reason.h"

#include <QRegularExpression>

namespace olvex {

namespace {
// The words for a final response that people know; none for the rest.
std::optional<QString> knownRefusal(int statusCode)
{
    switch (statusCode) {
    case 486:
    case 600:
        return QStringLiteral("Busy");
    case 404:
    case 484:
    case 604:
        return QStringLiteral("Number not found");
    default:
        return std::nullopt;
    }
}

QString statusText(int statusCode, const QString &phrase)
{
    QString text = QString::number(statusCode);
    if (const QString trimmed = phrase.trimmed(); !trimmed.isEmpty())
        text += u' ' + trimmed;
    return text;
}
} // namespace

std::optional<QString> transferRefusal(const QString &statusLine)
{
    static const QRegularExpression pattern(QStringLiteral("^SIP/2\\.0\\s+([3-6][0-9]{2})\\s*(.*)$"));
    const auto match = pattern.match(statusLine.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int code = match.captured(1).toInt();
    return knownRefusal(code).value_or(statusText(code, match.captured(2)));
}

QString connectionLostReason()
{
    return QStringLiteral("Connection lost");
}

std::optional<QString> callEndReason(const sipua::CallStateEvent &event)
{
    if (event.kind != sipua::CallStateKind::Failed && event.kind != sipua::CallStateKind::Ended)
        return std::nullopt;
    if (event.originator == sipua::Originator::System && event.cause == QLatin1String("Connection Error"))
        return connectionLostReason();
    if (event.cause == sipua::mediaLostCause)
        return QStringLiteral("Call ended: no audio connection");
    if (event.cause == sipua::mediaFailureCause)
        return QStringLiteral("Call ended: the audio connection could not be verified");
    // The user's own hang-up, decline or cancel needs no words.
    if (event.originator == sipua::Originator::Local
        && (event.cause == QLatin1String("Terminated") || event.cause == QLatin1String("Canceled")
            || event.cause == QLatin1String("Rejected")))
        return std::nullopt;
    if (const auto known = knownRefusal(event.statusCode))
        return known;
    if (event.statusCode == 487) // the caller gave up, or the call was answered elsewhere
        return std::nullopt;
    if (event.statusCode >= 300)
        return QStringLiteral("Call failed: ") + statusText(event.statusCode, event.reasonPhrase);
    // No final response: an ordinary BYE or CANCEL from the far end, or a failure of our own.
    if (event.cause.isEmpty() || event.cause == QLatin1String("Terminated")
        || event.cause == QLatin1String("Canceled"))
        return std::nullopt;
    return QStringLiteral("Call failed: ") + event.cause;
}

} // namespace olvex

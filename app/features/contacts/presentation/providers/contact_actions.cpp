#include "contact_actions.h"

#include "contact_form_notifier.h"

#include "features/calls/presentation/providers/selected_caller_id_notifier.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/sip/presentation/sip_controller.h"
#include "features/sip/presentation/telephony_failure_text.h"

#include "core/platform/platform.h"
#include "core/routing/navigator_key.h"
#include "core/routing/router.h"

#include <olvex/platform/files.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrlQuery>

#include <olvex/platform/next_emission.h>

#include <algorithm>

namespace olvex {

namespace {

bool hasControlCharacters(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

void launch(const std::optional<QUrl> &url, const QString &refusal, QObject *context)
{
    auto *launcher = Platform::get<platform::UrlLauncher>();
    if (url && launcher && launcher->canLaunch(*url) && launcher->launch(*url))
        return;
    showMessageBar(context, refusal);
}

QString noNumberText()
{
    return QStringLiteral("Phone number is not available");
}

void clearFocus(const QPointer<QObject> &context)
{
    if (auto *item = qobject_cast<QQuickItem *>(context.data());
        item && item->window() && item->window()->activeFocusItem())
        item->window()->activeFocusItem()->setFocus(false);
}

} // namespace

ContactActions::ContactActions(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    connect(&container, &ProviderContainer::invalidated, this, [this](const QString &name) {
        if (name == contactFormProvider.name())
            emit formChanged();
    });
}

ContactFormNotifier *ContactActions::form() const
{
    return &m_container.read(contactFormProvider);
}

ContactActions *ContactActions::create(QQmlEngine *, QJSEngine *)
{
    return new ContactActions(ProviderContainer::current());
}

QCoro::Task<void> ContactActions::call(QString number, QPointer<QObject> context)
{
    clearFocus(context);
    if (number.trimmed().isEmpty()) {
        showMessageBar(context, noNumberText());
        co_return;
    }
    auto controller = m_container.readShared(sipControllerProvider);
    if (controller->state().status != SipConnectionStatus::Registered) {
        showMessageBar(context, QStringLiteral("SIP not connected"));
        co_return;
    }
    const std::optional<QString> callerNumber = resolveSelectedOutboundCallerNumber(m_container);
    try {
        co_await controller->makeCall(number, callerNumber);
    } catch (...) {
        showMessageBar(
            context, QStringLiteral("Call failed: ") + telephonyFailureText(std::current_exception()));
        co_return;
    }
    if (isShown(context))
        if (Router *router = rootNavigatorKey().currentRouter())
            router->push(QStringLiteral("/call"));
}

QCoro::Task<void> ContactActions::message(QString number, QPointer<QObject> context)
{
    if (number.trimmed().isEmpty()) {
        showMessageBar(context, noNumberText());
        co_return;
    }
    auto conversations = m_container.readShared(conversationsProvider);
    // A load of the lines under way is waited for, not taken as "no line".
    while (!conversations->state().selectedPhoneNumberId && conversations->state().isLoading)
        co_await platform::nextEmission(conversations.get(), &ConversationsNotifier::stateChanged);
    if (!conversations->state().selectedPhoneNumberId)
        co_await conversations->loadPhoneNumbers();
    const std::optional<qint64> line = conversations->state().selectedPhoneNumberId;
    if (!line) {
        showMessageBar(context, QStringLiteral("No phone number configured for messaging"));
        co_return;
    }
    const std::optional<Conversation> conversation = co_await createConversation(number, *line);
    if (conversation && isShown(context))
        if (Router *router = rootNavigatorKey().currentRouter())
            router->go(QStringLiteral("/messages/timeline/") + QString::number(conversation->id),
                QVariant::fromValue(*conversation));
}

QCoro::Task<std::optional<Conversation>> ContactActions::createConversation(QString number, qint64 lineId)
{
    auto conversations = m_container.readShared(conversationsProvider);
    co_return co_await conversations->createConversation(std::move(number), lineId);
}

std::optional<QUrl> ContactActions::mailUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty() || hasControlCharacters(trimmed) || trimmed.contains(QLatin1Char('?')))
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(trimmed);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<QUrl> ContactActions::mapsUrl(const QString &address)
{
    if (address.trimmed().isEmpty() || hasControlCharacters(address))
        return std::nullopt;
    QUrl url(QStringLiteral("https://www.openstreetmap.org/search"));
    QUrlQuery query;
    // Fully encoded, so that "&", "+" and "#" stay inside the one value.
    query.addQueryItem(QStringLiteral("q"), QString::fromLatin1(QUrl::toPercentEncoding(address)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

void ContactActions::sendEmail(const QString &address, QObject *context)
{
    if (address.trimmed().isEmpty())
        return;
    launch(mailUrl(address), QStringLiteral("Could not open email app"), context);
}

void ContactActions::openMaps(const QString &address, QObject *context)
{
    launch(mapsUrl(address), QStringLiteral("Could not open maps"), context);
}

void ContactActions::copyToClipboard(const QString &text, const QString &label, QObject *context)
{
    if (auto *clipboard = Platform::get<platform::Clipboard>())
        clipboard->setText(text);
    showMessageBar(context, label + QStringLiteral(" copied to clipboard"));
}

QCoro::Task<bool> ContactActions::reportFailure(
    QPointer<ContactFormNotifier> notifier, QCoro::Task<bool> change, QPointer<QObject> context)
{
    const bool ok = co_await std::move(change);
    // A notifier reset by sign-out meanwhile has nothing to tell.
    if (!ok && notifier)
        showMessageBar(context, notifier->state().errorText());
    co_return ok;
}

void ContactActions::toggleFavorite(qint64 id, QObject *context)
{
    auto &notifier = m_container.read(contactFormProvider);
    reportFailure(&notifier, notifier.toggleFavorite(id), context);
}

void ContactActions::deleteContact(qint64 id, QObject *sheet, QObject *context)
{
    [](ContactFormNotifier &notifier, qint64 id, QPointer<QObject> sheet,
        QPointer<QObject> context) -> QCoro::Task<void> {
        if (!co_await reportFailure(&notifier, notifier.deleteContact(id), context))
            co_return;
        if (sheet)
            QMetaObject::invokeMethod(sheet, "close");
        showMessageBar(context, QStringLiteral("Contact deleted"));
    }(m_container.read(contactFormProvider), id, sheet, context);
}

} // namespace olvex

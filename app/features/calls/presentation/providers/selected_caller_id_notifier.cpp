#include "selected_caller_id_notifier.h"

#include "caller_id_log.h"
#include "recent_calls_notifier.h"

#include "features/calls/domain/outbound_caller_number.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/signed_in_user.h"

#include "core/error/error_handler.h"
#include "core/json/json_reader.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

#include <olvex/sipua/log_mask.h>

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>

namespace olvex {

namespace {

QString failureText()
{
    return ErrorHandler::handle(std::current_exception()).toString();
}

// The line the server calls active: its own choice, else the first of the lines it lists.
// nullopt: the answer names no line and lists none (the selection stays as it is).
std::optional<std::optional<qint64>> activeLineOf(const QJsonValue &body)
{
    QJsonValue payload = body;
    if (body.isObject() && body.toObject().contains(QStringLiteral("data")))
        payload = body.toObject().value(QStringLiteral("data"));
    const QJsonObject object = json::asObject(payload, QStringLiteral("data"));
    const auto active = json::optionalInt(object, QStringLiteral("active_phone_number_id"));
    const QJsonArray lines = json::isAbsent(object, QStringLiteral("phone_numbers"))
        ? QJsonArray()
        : json::asArray(object.value(QStringLiteral("phone_numbers")), QStringLiteral("phone_numbers"));
    if (active)
        return active;
    if (!lines.isEmpty())
        return json::optionalInt(
            json::asObject(lines.first(), QStringLiteral("phone_numbers[0]")), QStringLiteral("id"));
    return std::nullopt;
}

} // namespace

const Provider<SelectedCallerIdNotifier> selectedCallerIdProvider { QStringLiteral(
                                                                        "selectedCallerIdProvider"),
    [](ProviderContainer &c) { return makeProvided<SelectedCallerIdNotifier>(c); } };

// Texts go out from the line chosen for calls; messaging, below this feature, reads it here.
static const bool outboundLineReaderInstalled = [] {
    setOutboundLineReader([](ProviderContainer &c) { return c.read(selectedCallerIdProvider).state(); });
    return true;
}();

std::optional<QString> resolveSelectedOutboundCallerNumber(ProviderContainer &container)
{
    const std::optional<qint64> selected = container.read(selectedCallerIdProvider).state();
    return outboundCallerNumber(selected, container.read(conversationsProvider).state().phoneNumbers);
}

SelectedCallerIdNotifier::SelectedCallerIdNotifier(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    loadActiveNumber();
}

QCoro::Task<void> SelectedCallerIdNotifier::loadActiveNumber()
{
    const QPointer<SelectedCallerIdNotifier> alive(this);
    const std::shared_ptr<ApiClient> client = m_container.readShared(apiClientProvider);
    std::optional<std::optional<qint64>> line;
    QString failure;
    try {
        const ApiResponse response = co_await client->get(ApiEndpoints::meActiveNumber);
        line = activeLineOf(response.data);
        if (!line)
            co_return;
    } catch (...) {
        failure = failureText();
    }
    if (!alive)
        co_return;
    if (line) {
        setState(*line);
        co_return;
    }
    qCWarning(lcCallerId).noquote() << sipua::maskNumbers(
        QStringLiteral("Failed to load active number: ") + failure);
    const QList<PhoneNumber> &lines = m_container.read(conversationsProvider).state().phoneNumbers;
    if (!lines.isEmpty())
        setState(lines.first().id);
}

QCoro::Task<void> SelectedCallerIdNotifier::select(std::optional<qint64> id)
{
    if (id == state())
        co_return;
    setState(id);
    if (!id)
        co_return;

    const QPointer<SelectedCallerIdNotifier> alive(this);
    const std::shared_ptr<ApiClient> client = m_container.readShared(apiClientProvider);
    const QJsonObject body { { QStringLiteral("phone_number_id"), *id } };
    QString failure;
    bool synced = false;
    try {
        co_await client->post(ApiEndpoints::meActiveNumber, QJsonValue(body));
        synced = true;
    } catch (...) {
        failure = failureText();
    }
    if (!alive)
        co_return;
    if (!synced) {
        qCWarning(lcCallerId).noquote()
            << sipua::maskNumbers(QStringLiteral("Failed to sync active number to backend: ") + failure);
        co_return;
    }
    qCDebug(lcCallerId).noquote() << QStringLiteral("Active number updated to phone_number_id=%1").arg(*id);
    m_container.read(recentCallsProvider).refresh();
}

void SelectedCallerIdNotifier::startSelect(const QVariant &id)
{
    select(id.isNull() || !id.isValid() ? std::nullopt : std::optional<qint64>(id.toLongLong()));
}

void SelectedCallerIdNotifier::setState(std::optional<qint64> next)
{
    if (m_state.replace(next))
        emit stateChanged();
}

} // namespace olvex

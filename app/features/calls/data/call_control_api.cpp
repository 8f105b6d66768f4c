#include "call_control_api.h"

#include "core/json/ordered_json_object.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

#include <QLoggingCategory>

namespace olvex {

namespace {
#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcCallControl, "olvex.calls.control", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcCallControl, "olvex.calls.control")
#endif

QString failureText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}
} // namespace

const Provider<CallControlApi> callControlApiProvider { QStringLiteral("callControlApiProvider"),
    [](ProviderContainer &c) { return makeProvided<CallControlApi>(c.readShared(apiClientProvider)); } };

CallControlApi::CallControlApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<std::optional<QString>> CallControlApi::getActiveCallUuid()
{
    try {
        const ApiResponse response = co_await m_client->get(ApiEndpoints::activeCall);
        const QJsonValue uuid = response.data.toObject().value(QStringLiteral("uuid"));
        if (uuid.isString())
            co_return uuid.toString();
    } catch (const std::exception &e) {
        qCDebug(lcCallControl).noquote() << "Failed to get active call uuid:" << failureText(e);
    }
    co_return std::nullopt;
}

QCoro::Task<void> CallControlApi::reportCallAnswered(QString callUuid, QString deviceId)
{
    try {
        QJsonValue body = QJsonObject { { QStringLiteral("device_id"), deviceId } };
        co_await m_client->post(ApiEndpoints::callAnswered(callUuid), std::move(body));
    } catch (const std::exception &e) {
        qCDebug(lcCallControl).noquote() << "Failed to report call answered:" << failureText(e);
    }
}

QCoro::Task<void> CallControlApi::reportCallQuality(QString callUuid, QJsonObject report)
{
    // The server reads the report's members in this order.
    static const char *const order[] = { "mos_score", "jitter_ms", "packet_loss_percent", "latency_ms",
        "packets_sent", "packets_received", "packets_lost", "bytes_received", "codec" };
    OrderedJsonObject body;
    for (const char *key : order) {
        const QString name = QString::fromLatin1(key);
        if (report.contains(name))
            body.add(name, report.value(name));
    }
    try {
        co_await m_client->post(ApiEndpoints::callQuality(callUuid), std::move(body));
    } catch (const std::exception &e) {
        qCDebug(lcCallControl).noquote() << "Failed to report call quality:" << failureText(e);
    }
}

} // namespace olvex

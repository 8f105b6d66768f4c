#include "call_control_api.h"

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

QString failureText(const std::exception &e) { return QString::fromUtf8(e.what()); }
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
    try {
        QJsonValue body = std::move(report);
        co_await m_client->post(ApiEndpoints::callQuality(callUuid), std::move(body));
    } catch (const std::exception &e) {
        qCDebug(lcCallControl).noquote() << "Failed to report call quality:" << failureText(e);
    }
}

} // namespace olvex

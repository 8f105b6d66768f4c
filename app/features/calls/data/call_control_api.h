#pragma once

#include "core/state/provider_container.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class ApiClient;

// The call-control requests of the REST API. None of them ever fails: the calls go on
// whatever the server says, so every failure is logged and swallowed here.
class CallControlApi {
public:
    explicit CallControlApi(std::shared_ptr<ApiClient> client);

    // The server's identifier of the user's active call; none when it has none or on failure.
    QCoro::Task<std::optional<QString>> getActiveCallUuid();
    QCoro::Task<void> reportCallAnswered(QString callUuid, QString deviceId);
    // `report` is the quality report body.
    QCoro::Task<void> reportCallQuality(QString callUuid, QJsonObject report);

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<CallControlApi> callControlApiProvider;

} // namespace olvex

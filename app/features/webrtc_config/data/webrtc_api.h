#pragma once

#include "features/webrtc_config/data/telephony_config.h"

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

class ApiClient;

// The telephony configuration of the signed-in user. Failures pass through unchanged.
class WebrtcApi {
public:
    explicit WebrtcApi(std::shared_ptr<ApiClient> client);
    QCoro::Task<TelephonyConfigResponse> getTelephonyConfig();

private:
    std::shared_ptr<ApiClient> m_client;
};

// The same, every failure as a NetworkException.
class WebrtcRepository {
public:
    explicit WebrtcRepository(std::shared_ptr<WebrtcApi> api);
    QCoro::Task<TelephonyConfigResponse> fetchTelephonyConfig();

private:
    std::shared_ptr<WebrtcApi> m_api;
};

extern const Provider<WebrtcApi> webrtcApiProvider;
extern const Provider<WebrtcRepository> webrtcRepositoryProvider;

} // namespace olvex

/*
 * Fetches the telephony configuration and wires its two layers as providers: the repository wraps
 * the API object, which wraps the shared network client.
 */
#include "webrtc_api.h"

#include "core/error/map_failures.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

namespace olvex {

const Provider<WebrtcApi> webrtcApiProvider { QStringLiteral("webrtcApiProvider"),
    [](ProviderContainer &c) { return makeProvided<WebrtcApi>(c.readShared(apiClientProvider)); } };

const Provider<WebrtcRepository> webrtcRepositoryProvider { QStringLiteral("webrtcRepositoryProvider"),
    [](ProviderContainer &c) { return makeProvided<WebrtcRepository>(c.readShared(webrtcApiProvider)); } };

WebrtcApi::WebrtcApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<TelephonyConfigResponse> WebrtcApi::getTelephonyConfig()
{
    // Parsing happens inside this task, so a malformed reply fails it just as a network error
    // does.
    const ApiResponse response = co_await m_client->get(ApiEndpoints::telephonyConfig);
    co_return TelephonyConfigResponse::fromJson(response.object());
}

WebrtcRepository::WebrtcRepository(std::shared_ptr<WebrtcApi> api)
    : m_api(std::move(api))
{
}

QCoro::Task<TelephonyConfigResponse> WebrtcRepository::fetchTelephonyConfig()
{
    // Returns the wrapped task without awaiting it; request and parsing failures both pass through
    // mapFailures.
    return mapFailures(m_api->getTelephonyConfig());
}

} // namespace olvex

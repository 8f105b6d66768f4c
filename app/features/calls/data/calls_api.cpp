#include "calls_api.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

namespace olvex {

const Provider<CallsApi> callsApiProvider { QStringLiteral("callsApiProvider"),
    [](ProviderContainer &c) { return makeProvided<CallsApi>(c.readShared(apiClientProvider)); } };

CallsApi::CallsApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<PaginatedCallsResponse> CallsApi::getRecentCalls(qint64 page)
{
    ApiQuery query { { QStringLiteral("page"), QString::number(page) },
        { QStringLiteral("per_page"), QString::number(pageSize) } };
    const ApiResponse response = co_await m_client->get(ApiEndpoints::recentCalls, std::move(query));
    co_return PaginatedCallsResponse::fromJson(response.data, page);
}

} // namespace olvex

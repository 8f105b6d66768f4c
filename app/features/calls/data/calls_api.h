#pragma once

#include "features/calls/domain/paginated_calls_response.h"

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex {

class ApiClient;

// The call history of the REST API, page by page. Failures pass through unchanged.
class CallsApi {
public:
    static constexpr int pageSize = 50;

    explicit CallsApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<PaginatedCallsResponse> getRecentCalls(qint64 page);

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<CallsApi> callsApiProvider;

} // namespace olvex

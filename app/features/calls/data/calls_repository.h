#pragma once

#include "features/calls/domain/paginated_calls_response.h"

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace olvex {

class CallsApi;

// The call history for the controllers (every failure as a NetworkException), and the
// last number dialled from the dial pad, kept in the local preferences.
class CallsRepository {
public:
    static constexpr const char *lastCalledNumberKey = "last_called_number";

    explicit CallsRepository(std::shared_ptr<CallsApi> api);

    QCoro::Task<PaginatedCallsResponse> fetchRecentCalls(qint64 page);

    // Never fails: a failure is logged and dropped.
    QCoro::Task<void> saveLastCalledNumber(QString number);
    // None when nothing is stored or the store cannot be read.
    QCoro::Task<std::optional<QString>> getLastCalledNumber();

private:
    std::shared_ptr<CallsApi> m_api;
};

extern const Provider<CallsRepository> callsRepositoryProvider;

} // namespace olvex

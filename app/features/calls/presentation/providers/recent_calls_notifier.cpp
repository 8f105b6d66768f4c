#include "recent_calls_notifier.h"

#include "features/calls/data/calls_repository.h"
#include "features/messaging/data/messaging_websocket_service.h"

#include "core/error/error_handler.h"

#include <QPointer>

namespace olvex {

const Provider<RecentCallsNotifier> recentCallsProvider { QStringLiteral("recentCallsProvider"),
    [](ProviderContainer &c) {
        auto notifier = makeProvided<RecentCallsNotifier>(c.readShared(callsRepositoryProvider));
        // The real-time channel says when a call has ended; the list then fetches again.
        QObject::connect(&c.read(messagingWebSocketProvider), &MessagingWebSocketService::callEndedRelayed,
            notifier.get(), &RecentCallsNotifier::startRefresh);
        return notifier;
    } };

RecentCallsNotifier::RecentCallsNotifier(std::shared_ptr<CallsRepository> repository, QObject *parent)
    : QObject(parent)
    , m_repository(std::move(repository))
{
}

QCoro::Task<void> RecentCallsNotifier::load()
{
    if (state().isLoading)
        co_return;
    co_await fetchPage(1, Merge::replace);
}

QCoro::Task<void> RecentCallsNotifier::loadMore()
{
    if (state().isLoading || !state().hasMore)
        co_return;
    co_await fetchPage(state().currentPage + 1, Merge::append);
}

QCoro::Task<void> RecentCallsNotifier::refresh()
{
    ++m_generation;
    setState(RecentCallsState {});
    co_await load();
}

QCoro::Task<void> RecentCallsNotifier::fetchPage(qint64 page, Merge merge)
{
    RecentCallsState loading = state();
    loading.isLoading = true;
    loading.error.reset();
    setState(std::move(loading));

    const quint64 generation = m_generation;
    const QPointer<RecentCallsNotifier> alive(this);
    const std::shared_ptr<CallsRepository> repository = m_repository;
    std::optional<PaginatedCallsResponse> result;
    QString failure;
    try {
        result = co_await repository->fetchRecentCalls(page);
    } catch (...) {
        failure = ErrorHandler::handle(std::current_exception()).toString();
    }
    if (!alive || generation != m_generation)
        co_return;

    RecentCallsState next = state();
    next.isLoading = false;
    if (result) {
        if (merge == Merge::replace)
            next.calls = std::move(result->data);
        else
            next.calls.append(std::move(result->data));
        next.currentPage = result->currentPage;
        next.hasMore = result->hasMore;
        next.total = result->total;
    } else {
        next.error = failure;
    }
    setState(std::move(next));
}

void RecentCallsNotifier::setState(RecentCallsState next)
{
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

} // namespace olvex

#include "voicemails_notifier.h"

#include "core/error/error_handler.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace olvex {

namespace {
Q_LOGGING_CATEGORY(lcVoicemail, "olvex.voicemail")

QString describe(std::exception_ptr failure)
{
    return ErrorHandler::handle(failure).toString();
}

bool hasMorePages(const VoicemailsMeta &meta)
{
    return meta.currentPage < meta.lastPage;
}
} // namespace

const Provider<VoicemailsNotifier> voicemailsProvider { QStringLiteral("voicemailsProvider"),
    [](ProviderContainer &c) {
        return makeProvided<VoicemailsNotifier>(c.readShared(voicemailApiProvider));
    } };

VoicemailsNotifier::VoicemailsNotifier(std::shared_ptr<VoicemailApi> api, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
}

QCoro::Task<void> VoicemailsNotifier::load()
{
    if (state().isLoading)
        co_return;
    const quint64 generation = ++m_generation;
    VoicemailsState loading = state();
    loading.isLoading = true;
    loading.isLoadingMore = false; // a page of the older list would be dropped anyway
    loading.loadMoreFailed = false;
    loading.error.reset();
    setState(std::move(loading));

    const QPointer<VoicemailsNotifier> alive(this);
    const std::shared_ptr<VoicemailApi> api = m_api;
    std::optional<VoicemailsResponse> page;
    std::exception_ptr failure;
    try {
        page = co_await api->getVoicemails(1, statusText(state().filter));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || generation != m_generation)
        co_return;

    VoicemailsState next = state();
    next.isLoading = false;
    if (page) {
        next.voicemails = std::move(page->data);
        next.currentPage = 1;
        next.hasMore = hasMorePages(page->meta);
        next.unreadCount = page->meta.unreadCount;
    } else {
        qCDebug(lcVoicemail).noquote() << "Failed to load voicemails:" << describe(failure);
        next.error = QStringLiteral("Failed to load voicemails");
    }
    setState(std::move(next));
}

QCoro::Task<void> VoicemailsNotifier::loadMore(bool retry)
{
    if (state().isLoadingMore || !state().hasMore || (state().loadMoreFailed && !retry))
        co_return;
    const quint64 generation = m_generation;
    const qint64 pageNumber = state().currentPage + 1;
    VoicemailsState loading = state();
    loading.isLoadingMore = true;
    loading.loadMoreFailed = false;
    setState(std::move(loading));

    const QPointer<VoicemailsNotifier> alive(this);
    const std::shared_ptr<VoicemailApi> api = m_api;
    std::optional<VoicemailsResponse> page;
    std::exception_ptr failure;
    try {
        page = co_await api->getVoicemails(pageNumber, statusText(state().filter));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || generation != m_generation)
        co_return;

    VoicemailsState next = state();
    next.isLoadingMore = false;
    if (page) {
        // Entries that moved up a page while the list changed on the server come only once.
        for (Voicemail &v : page->data) {
            const bool known = std::any_of(next.voicemails.cbegin(), next.voicemails.cend(),
                [&v](const Voicemail &held) { return held.id == v.id; });
            if (!known)
                next.voicemails.append(std::move(v));
        }
        next.currentPage = pageNumber;
        next.hasMore = hasMorePages(page->meta);
        next.unreadCount = page->meta.unreadCount;
    } else {
        qCDebug(lcVoicemail).noquote() << "Failed to load more voicemails:" << describe(failure);
        next.loadMoreFailed = true;
    }
    setState(std::move(next));
}

QCoro::Task<void> VoicemailsNotifier::refresh()
{
    // A first page still running belongs to the list before the refresh: load() outdates it.
    VoicemailsState next = state();
    next.currentPage = 1;
    next.hasMore = true;
    next.isLoading = false;
    setState(std::move(next));
    co_await load();
}

QCoro::Task<void> VoicemailsNotifier::setFilter(VoicemailFilter filter)
{
    if (filter == state().filter)
        co_return;
    VoicemailsState next = state();
    next.filter = filter;
    next.currentPage = 1;
    next.hasMore = true;
    next.isLoading = false;
    setState(std::move(next));
    co_await load();
}

QCoro::Task<void> VoicemailsNotifier::markAsRead(qint64 id)
{
    return mark(id, true);
}

QCoro::Task<void> VoicemailsNotifier::markAsUnread(qint64 id)
{
    return mark(id, false);
}

QCoro::Task<void> VoicemailsNotifier::mark(qint64 id, bool read)
{
    const QPointer<VoicemailsNotifier> alive(this);
    const std::shared_ptr<VoicemailApi> api = m_api;
    try {
        if (read)
            co_await api->markAsRead(id);
        else
            co_await api->markAsUnread(id);
    } catch (...) {
        qCDebug(lcVoicemail).noquote()
            << (read ? "Failed to mark voicemail as read:" : "Failed to mark voicemail as unread:")
            << describe(std::current_exception());
        co_return;
    }
    if (!alive)
        co_return;
    VoicemailsState next = state();
    bool flipped = false;
    for (Voicemail &v : next.voicemails) {
        if (v.id == id && v.isRead != read) {
            v.isRead = read;
            flipped = true;
        }
    }
    // Only a real change of an entry moves the count (a repeated mark must not).
    if (flipped)
        next.unreadCount = std::max<qint64>(0, next.unreadCount + (read ? -1 : 1));
    setState(std::move(next));
}

QCoro::Task<void> VoicemailsNotifier::remove(qint64 id)
{
    const QPointer<VoicemailsNotifier> alive(this);
    const std::shared_ptr<VoicemailApi> api = m_api;
    try {
        co_await api->remove(id);
    } catch (...) {
        qCDebug(lcVoicemail).noquote() << "Failed to delete voicemail:" << describe(std::current_exception());
        throw;
    }
    if (!alive)
        co_return;
    // The server has deleted it: an entry that already left the list is no failure.
    VoicemailsState next = state();
    const auto found = std::find_if(
        next.voicemails.cbegin(), next.voicemails.cend(), [id](const Voicemail &v) { return v.id == id; });
    if (found == next.voicemails.cend())
        co_return;
    if (!found->isRead && next.unreadCount > 0)
        --next.unreadCount;
    next.voicemails.removeIf([id](const Voicemail &v) { return v.id == id; });
    setState(std::move(next));
}

QCoro::Task<VoicemailAudio> VoicemailsNotifier::fetchAudio(qint64 id, QObject *owner)
{
    const std::shared_ptr<VoicemailApi> api = m_api;
    co_return co_await api->fetchAudio(id, owner);
}

void VoicemailsNotifier::setState(VoicemailsState next)
{
    if (m_state.replace(std::move(next)))
        emit stateChanged();
}

} // namespace olvex

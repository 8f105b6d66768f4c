/*
 * Drives the conversation list page from the state of the shared ConversationsNotifier. Notifier
 * signals update the row model first and then announce `changed`, on which the page reads body and
 * the other properties again. User actions go the other way, to the notifier or the router, and
 * the state they change comes back through the same signals. The notifier is held weakly, so the
 * methods that use it check it first.
 */
#include "conversations_screen_model.h"

#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/routing/router.h"
#include "core/state/provider_container.h"

#include <QTimer>

#include <utility>

namespace olvex {

ConversationsScreenModel::ConversationsScreenModel(QObject *parent)
    : QObject(parent)
    , m_notifier(&ProviderContainer::current().read(conversationsProvider))
{
    // Brings the rows in step before `changed` goes out. A true m_followed means
    // conversationChanged has already moved the one row; exchange clears it, so it spares the full
    // comparison for one state change only. This relies on conversationChanged arriving before its
    // stateChanged.
    const auto follow = [this] {
        if (m_notifier && !std::exchange(m_followed, false))
            m_rows.setConversations(m_notifier->state().conversations);
        emit changed();
    };
    // A message in or out moves one row: an inbox of any size is not compared again for it.
    connect(m_notifier, &ConversationsNotifier::conversationChanged, this, [this](int from, int to) {
        // A false answer leaves the flag down, and the next stateChanged then sets all rows.
        m_followed = m_rows.followConversation(m_notifier->state().conversations, from, to);
    });
    connect(m_notifier, &ConversationsNotifier::stateChanged, this, follow);
    follow();
    // Runs from the event loop, after construction is finished; the timer is dropped if this
    // object dies first.
    QTimer::singleShot(0, this, &ConversationsScreenModel::startCheck);
}

void ConversationsScreenModel::startCheck()
{
    if (!m_notifier)
        return;
    const ConversationsState &s = m_notifier->state();
    // Loads only what is absent: lines first, then the conversations of the selected line, or of
    // the first line when none is selected. A load under way is not started again, and first() is
    // reached only with at least one line.
    if (s.phoneNumbers.isEmpty()) {
        if (!s.isLoading)
            m_notifier->startLoadPhoneNumbers();
    } else if (s.conversations.isEmpty() && !s.isLoadingConversations) {
        m_notifier->startSelectPhoneNumber(s.selectedPhoneNumberId.value_or(s.phoneNumbers.first().id));
    }
}

ConversationsScreenModel::Body ConversationsScreenModel::body() const
{
    if (!m_notifier)
        return Body::NoLines;
    const ConversationsState &s = m_notifier->state();
    // Without lines an error wins over loading; with lines but no conversations, loading wins over
    // an error. Once there are conversations the list shows, even during a reload or after a
    // failed one.
    if (s.phoneNumbers.isEmpty())
        return s.error ? Body::Error : s.isLoading ? Body::LoadingLines : Body::NoLines;
    if (s.conversations.isEmpty())
        return s.isLoadingConversations ? Body::LoadingConversations
            : s.error                   ? Body::Error
                                        : Body::NoConversations;
    return Body::List;
}

QString ConversationsScreenModel::errorText() const
{
    return m_notifier ? m_notifier->state().errorText() : QString();
}
bool ConversationsScreenModel::hasLines() const
{
    return m_notifier && !m_notifier->state().phoneNumbers.isEmpty();
}
bool ConversationsScreenModel::canCreate() const
{
    return m_notifier && m_notifier->state().selectedPhoneNumberId;
}

void ConversationsScreenModel::retry()
{
    if (!m_notifier)
        return;
    if (m_notifier->state().phoneNumbers.isEmpty())
        m_notifier->startLoadPhoneNumbers();
    else
        m_notifier->startRefresh();
}

void ConversationsScreenModel::refresh()
{
    runRefresh();
}

QCoro::Task<void> ConversationsScreenModel::runRefresh()
{
    // One refresh at a time: a second pull while one runs ends here at once.
    if (!m_notifier || m_refreshing)
        co_return;
    const QPointer<ConversationsScreenModel> alive(this);
    m_refreshing = true;
    emit refreshingChanged();
    co_await m_notifier->refresh();
    // The page may close during the wait, so no member may be touched before this check.
    if (!alive)
        co_return;
    m_refreshing = false;
    emit refreshingChanged();
}

void ConversationsScreenModel::open(int row, Router *router)
{
    if (!m_notifier || !router || row < 0 || row >= m_rows.size())
        return;
    // A copy, not a reference: it stays valid whatever marking as read does to the rows, and the
    // router gets the conversation as it was when tapped.
    const Conversation conversation = m_rows.at(row);
    m_notifier->markConversationAsRead(conversation.id);
    router->push(QStringLiteral("/messages/timeline/") + QString::number(conversation.id),
        QVariant::fromValue(conversation));
}

void ConversationsScreenModel::createNew(Router *router)
{
    if (m_notifier && router && m_notifier->state().selectedPhoneNumberId)
        router->push(QStringLiteral("/messages/new"), QVariant(*m_notifier->state().selectedPhoneNumberId));
}

QVariantMap ConversationsScreenModel::options(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const Conversation &c = m_rows.at(row);
    const QString quoted = QLatin1Char('"') + c.displayName() + QLatin1Char('"');
    // Without a contact, contactId is 0, so hasContact must be looked at first. A row out of range
    // has given an empty map above.
    return { { "displayName", c.displayName() }, { "initials", c.displayInitials() },
        { "avatarUrl", m_rows.data(m_rows.index(row), ConversationListModel::AvatarUrlRole) },
        { "externalNumber", c.externalNumber }, { "name", c.name }, { "hasContact", c.contact.has_value() },
        { "contactId", c.contact ? c.contact->id : 0 }, { "isPinned", c.isPinned }, { "isMuted", c.isMuted },
        { "deletePrompt",
            QStringLiteral("Are you sure you want to delete the conversation with ") + quoted + "?" } };
}

void ConversationsScreenModel::swipe(int row, Action action)
{
    if (action == Action::Delete)
        emit deleteAsked(row);
    else
        emit messageBar(unavailableText(action));
}

QString ConversationsScreenModel::unavailableText(Action action)
{
    // In the order of Action, whose number is the index: Archive is 4 and gives "Archive is not
    // available for conversations".
    static const char *const labels[] = { "Pin", "Unpin", "Mute", "Unmute", "Archive", "Delete" };
    return QLatin1String(labels[int(action)]) + QStringLiteral(" is not available for conversations");
}

} // namespace olvex

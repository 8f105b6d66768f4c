/*
 * Runs the page that picks a contact or a typed number and creates a conversation with it. Typing
 * restarts a timer that ends in load, while clearing, filtering and retrying call load directly;
 * its answer fills the contact model. start and startWithContact both lead to create, which
 * reports a failure or goes to the new timeline. Both coroutines check after their wait that the
 * page still exists.
 */
#include "new_conversation_screen_model.h"

#include "features/messaging/data/messaging_repository.h"
#include "features/messaging/presentation/messaging_texts.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include "core/error/error_handler.h"
#include "core/routing/router.h"
#include "core/state/provider_container.h"

namespace olvex {

void SmsContactListModel::setContacts(QList<SmsContactDto> contacts)
{
    beginResetModel();
    m_contacts = std::move(contacts);
    endResetModel();
}

int SmsContactListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_contacts.size());
}

QVariant SmsContactListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_contacts.size())
        return {};
    const SmsContactDto &c = m_contacts.at(index.row());
    switch (role) {
    case NameRole:
        return c.name();
    case InitialsRole:
        return messaging_texts::initials(c.name());
    case SubtitleRole:
        // The first number present wins: the formatted one, then phone, then mobile, else an empty
        // text.
        return c.formattedPhone.value_or(c.phoneNumber.value_or(c.mobileNumber.value_or(QString())));
    case IsFavoriteRole:
        return c.isFavorite;
    case AvatarUrlRole:
        return c.avatarUrl.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> SmsContactListModel::roleNames() const
{
    return { { NameRole, "name" }, { InitialsRole, "initials" }, { SubtitleRole, "subtitle" },
        { IsFavoriteRole, "isFavorite" }, { AvatarUrlRole, "avatarUrl" } };
}

NewConversationScreenModel::NewConversationScreenModel(QObject *parent)
    : QObject(parent)
    , m_conversations(&ProviderContainer::current().read(conversationsProvider))
{
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(searchDelayMs);
    // Single shot and restarted by each keystroke: typing three letters 100 ms apart sends one
    // request, 300 ms after the last, with the newest text.
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { load(m_pendingSearch); });
    load({});
}

NewConversationScreenModel::Body NewConversationScreenModel::body() const
{
    // Contacts already shown stay in view while a new search loads, and also when it fails, since
    // load replaces them only on success.
    if (m_contacts.rowCount() > 0)
        return Body::List;
    if (m_isLoading)
        return Body::Loading;
    return m_error.isEmpty() ? Body::Empty : Body::Error;
}

void NewConversationScreenModel::searchChanged(const QString &text)
{
    m_pendingSearch = text;
    m_searchTimer.start();
}

void NewConversationScreenModel::clearSearch()
{
    // A search still waiting in the timer would otherwise run after this load and replace the full
    // list.
    m_searchTimer.stop();
    load({});
}

void NewConversationScreenModel::setFavoritesOnly(bool on, const QString &searchText)
{
    m_favoritesOnly = on;
    emit changed();
    load(searchText);
}

void NewConversationScreenModel::retry()
{
    load({});
}

QCoro::Task<void> NewConversationScreenModel::load(QString search)
{
    const QPointer<NewConversationScreenModel> alive(this);
    // Answers can arrive out of order: only the newest request's answer is shown.
    const quint64 request = ++m_lastRequest;
    // Tests `alive` first, because m_lastRequest is a member and must not be read once the page is
    // gone. If requests 4 and 5 are under way, the answer to 4 finds m_lastRequest at 5 and is
    // dropped, whether it is a result or an error.
    const auto superseded = [&] { return !alive || request != m_lastRequest; };
    m_isLoading = true;
    m_error.clear();
    emit changed();
    const std::shared_ptr<MessagingRepository> repository
        = ProviderContainer::current().readShared(messagingRepositoryProvider);
    try {
        // The filter is read here, before the wait. Off is sent as no value rather than false,
        // which asks for all contacts and not for the non-favourites.
        SmsContactsResponse answer = co_await repository->fetchContacts(
            m_favoritesOnly ? std::optional(true) : std::nullopt, search);
        if (superseded())
            co_return;
        m_contacts.setContacts(std::move(answer.data));
    } catch (...) {
        if (superseded())
            co_return;
        m_error = ErrorHandler::handle(std::current_exception()).toString();
    }
    // Reached by the newest request only: a superseded one leaves the flag up, as the newer
    // request is still loading.
    m_isLoading = false;
    emit changed();
}

void NewConversationScreenModel::start(Router *router)
{
    if (canStart())
        create(m_phoneText.trimmed(), router);
}

void NewConversationScreenModel::startWithContact(int row, Router *router)
{
    // canStart is not used here because it wants a typed number, and the contact brings its own;
    // the check for a running creation is therefore repeated.
    if (m_isCreating || row < 0 || row >= m_contacts.contacts().size())
        return;
    const SmsContactDto &c = m_contacts.contacts().at(row);
    create(c.phoneNumber.value_or(c.mobileNumber.value_or(QString())), router);
}

// Number and router are taken by value, so they live in the coroutine while it waits; the router
// may go away meanwhile and is checked before use.
QCoro::Task<void> NewConversationScreenModel::create(QString number, QPointer<Router> router)
{
    if (!m_conversations)
        co_return;
    const QPointer<NewConversationScreenModel> alive(this);
    const QPointer<ConversationsNotifier> conversations = m_conversations;
    // Set before the wait, so that canStart and startWithContact turn down a second tap while this
    // creation runs.
    m_isCreating = true;
    emit changed();
    const std::optional<Conversation> created
        = co_await conversations->createConversation(std::move(number), m_phoneNumberId);
    if (!alive)
        co_return;
    m_isCreating = false;
    emit changed();
    if (!created) {
        // The reason is read from the notifier's state, which is empty text here if the notifier
        // has gone.
        emit failed(conversations ? conversations->state().errorText() : QString());
        co_return;
    }
    if (router)
        router->go(QStringLiteral("/messages/timeline/") + QString::number(created->id),
            QVariant::fromValue(*created));
}

} // namespace olvex

/*
 * Connects one conversation's page to its TimelineNotifier. setConversationId swaps the notifier,
 * its signal connections and the attachment rows, then starts a load; from then on state changes
 * and row insertions are turned into signals that the page redraws and scrolls by. The header
 * comes from another source: a conversation passed in, or else the one found in the conversations
 * list. Sending, picking and dropping are coroutines that may outlast the page, so they hold weak
 * pointers and check them after each wait.
 */
#include "timeline_screen_model.h"

#include "features/contacts/presentation/contact_action_sheet.h"
#include "features/contacts/presentation/providers/contact_actions.h"
#include "features/contacts/presentation/providers/contact_form_notifier.h"
#include "features/messaging/data/media_picker_service.h"
#include "features/messaging/presentation/messaging_texts.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"
#include "features/messaging/presentation/providers/timeline_notifier.h"

#include "core/state/provider_container.h"

#include <QTimer>

namespace olvex {

namespace {

// The conversation's view of a contact just made for its number.
ConversationContact conversationContactOf(const Contact &c)
{
    ConversationContact contact;
    contact.id = c.id;
    // The computed name and initials are used, so the header has something to show even where the
    // plain name fields are not filled in.
    contact.name = c.computedDisplayName();
    contact.firstName = c.firstName;
    contact.lastName = c.lastName;
    contact.email = c.email;
    contact.company = c.company;
    contact.phoneNumber = c.phoneNumber;
    contact.mobileNumber = c.mobileNumber;
    contact.avatar = c.photoUrl;
    contact.initials = c.computedInitials();
    contact.isFavorite = c.isFavorite;
    contact.type = wireValue(c.type);
    contact.isComplete = true;
    return contact;
}

// A free coroutine with parameters by value: the callback and its captures live in the coroutine
// until the send ends. The caller has checked the timeline, and the task starts at once, so it is
// valid on entry.
QCoro::Task<void> sendAndReport(QPointer<TimelineNotifier> timeline, QString text,
    QPointer<TimelineScreenModel> model, std::function<void(bool)> done)
{
    const bool sent = co_await timeline->sendMessage(std::move(text));
    // The callback uses the model, so it is skipped once the model is gone.
    if (model)
        done(sent);
}

} // namespace

TimelineScreenModel::TimelineScreenModel(QObject *parent)
    : QObject(parent)
    , m_conversations(&ProviderContainer::current().read(conversationsProvider))
    , m_actions(new ContactActions(ProviderContainer::current(), this))
{
    connect(m_conversations, &ConversationsNotifier::stateChanged, this, [this] {
        // A passed conversation takes precedence over the list in shown(), so list changes cannot
        // alter the header then.
        if (!m_passed)
            emit headerChanged();
    });
}

TimelineScreenModel::~TimelineScreenModel()
{
    // Cuts the timeline's connections while the members their handlers use still exist, and takes
    // back the shown mark from a notifier that can outlive the page.
    leave();
}

void TimelineScreenModel::setConversationId(qint64 id)
{
    if (id == m_conversationId)
        return;
    // Must come before m_timeline is replaced: it works on the old notifier and the old
    // connections. A contact made for the former conversation is dropped as well, or it would
    // appear in the new header.
    leave();
    m_conversationId = id;
    m_added = std::nullopt;
    m_timeline = &ProviderContainer::current().read(timelineProvider, id);
    // Kept so that leave() can cut exactly these; the connection to the conversations list, made
    // in the constructor, stays for the life of the page.
    m_connections = {
        connect(m_timeline, &TimelineNotifier::stateChanged, this,
            [this] {
                m_attachments.setFiles(m_timeline->state().pendingAttachments);
                emit stateChanged();
            }),
        // Only a new newest message moves the reader; older pages keep the place.
        connect(m_timeline->messagesModel(), &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first) {
                // Rows going in at the top of a filled list are older messages. The page must note
                // its place before they are in, hence the signal before the insertion; the first
                // fill of an empty list needs none.
                if (first == 0 && m_timeline->messagesModel()->rowCount() > 0)
                    emit holdPlace();
            }),
        connect(m_timeline->messagesModel(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) {
                // Counted after the insertion. With 40 messages, 20 older ones give first 0, last
                // 19, count 60, and restorePlace(20) names the row that was 0 before. One new
                // message gives first 40, last 40, count 41 and a jump to the end. A first fill
                // covers all rows and matches neither; loadThenJump does that jump.
                const int count = m_timeline->messagesModel()->rowCount();
                if (first > 0 && last == count - 1)
                    emit jumpToEnd(false);
                else if (first == 0 && last < count - 1)
                    emit restorePlace(last + 1);
            }),
    };
    // The notifier may already hold attachments, and no stateChanged would announce them now.
    m_attachments.setFiles(m_timeline->state().pendingAttachments);
    emit timelineChanged();
    emit headerChanged();
    emit stateChanged();
    start();
}

void TimelineScreenModel::start()
{
    m_timeline->setShownOnScreen(true);
    // Deferred to the event loop. The timeline is captured so that loadThenJump can tell whether
    // the page has moved to another conversation by then.
    QTimer::singleShot(0, this, [this, timeline = m_timeline] { loadThenJump(timeline); });
}

QCoro::Task<void> TimelineScreenModel::loadThenJump(QPointer<TimelineNotifier> timeline)
{
    // Opening A and then B at once leaves two timers: the one for A ends here and only B is
    // loaded.
    if (!timeline || timeline != m_timeline)
        co_return;
    const QPointer<TimelineScreenModel> alive(this);
    co_await timeline->load();
    // Checked again after the wait, since a late answer for a conversation no longer shown must
    // not scroll the current one.
    if (alive && timeline == m_timeline)
        emit jumpToEnd(false);
}

void TimelineScreenModel::leave()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    // Emptied so that a second call, as from the destructor, has no old connections to cut.
    // m_timeline itself stays set until setConversationId replaces it.
    m_connections.clear();
    if (m_timeline)
        m_timeline->setShownOnScreen(false);
}

QVariant TimelineScreenModel::conversationValue() const
{
    return m_passed ? QVariant::fromValue(*m_passed) : QVariant();
}

void TimelineScreenModel::setConversation(const QVariant &conversation)
{
    // The exact type is required as well, because canConvert alone also accepts values that merely
    // have a conversion. Anything else, an empty value included, clears the passed conversation,
    // and the header falls back to the list.
    m_passed = conversation.canConvert<Conversation>()
            && conversation.metaType() == QMetaType::fromType<Conversation>()
        ? std::optional(conversation.value<Conversation>())
        : std::nullopt;
    emit headerChanged();
}

std::optional<Conversation> TimelineScreenModel::shown() const
{
    // Works on a copy, so that a contact can be filled in below without changing the passed
    // conversation or the shared list.
    std::optional<Conversation> found = m_passed;
    if (!found && m_conversations) {
        for (const Conversation &c : m_conversations->state().conversations) {
            if (c.id == m_conversationId)
                found = c;
        }
    }
    // The contact made here, until the service names one itself.
    if (found && !found->contact && m_added)
        found->contact = m_added;
    return found;
}

QString TimelineScreenModel::title() const
{
    const auto c = shown();
    return c ? c->displayName() : QStringLiteral("Conversation");
}

QString TimelineScreenModel::number() const
{
    const auto c = shown();
    return c ? c->externalNumber : QString();
}

bool TimelineScreenModel::hasContact() const
{
    const auto c = shown();
    return c && c->contact;
}

TimelineMessagesModel *TimelineScreenModel::messages() const
{
    return m_timeline ? m_timeline->messagesModel() : nullptr;
}

TimelineScreenModel::Body TimelineScreenModel::body() const
{
    if (!m_timeline)
        return Body::Loading;
    const TimelineState &s = m_timeline->state();
    // Messages at hand win over loading and errors, so a reload or a failure does not hide them.
    if (!s.messages.isEmpty())
        return Body::List;
    if (s.isLoading)
        return Body::Loading;
    return s.error ? Body::Error : Body::Empty;
}

QString TimelineScreenModel::errorText() const
{
    return m_timeline ? m_timeline->state().errorText() : QString();
}
bool TimelineScreenModel::isSending() const
{
    return m_timeline && m_timeline->state().isSending;
}
bool TimelineScreenModel::isLoadingMore() const
{
    return m_timeline && m_timeline->state().isLoadingMore;
}
bool TimelineScreenModel::hasAttachments() const
{
    return m_timeline && !m_timeline->state().pendingAttachments.isEmpty();
}

QString TimelineScreenModel::hint() const
{
    return hasAttachments() ? QStringLiteral("Add a caption...") : QStringLiteral("Type a message...");
}

void TimelineScreenModel::setDragging(bool dragging)
{
    // Without this check each repeated drag event would signal a change that did not happen.
    if (dragging == m_dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}

void TimelineScreenModel::retry()
{
    if (m_timeline)
        m_timeline->startLoad();
}

bool TimelineScreenModel::send(const QString &text)
{
    const QString content = text.trimmed();
    // Blank text is refused unless there are attachments, which can go without a caption. One send
    // at a time: a second call gets false until the first has ended.
    if (!m_timeline || m_timeline->state().isSending || (content.isEmpty() && !hasAttachments()))
        return false;
    const QPointer<TimelineNotifier> timeline = m_timeline;
    // The result comes later, through signals. The timeline is captured so that a failure reads
    // the error and the draft of the conversation that was sent from, even if m_timeline has
    // changed since.
    sendAndReport(timeline, content, this, [this, timeline](bool sent) {
        if (sent) {
            emit jumpToEnd(true);
        } else if (timeline) {
            emit messageBar(messaging_texts::sendFailed(timeline->state().sendErrorText()));
            emit draftRestored(timeline->state().restoredDraft);
        }
    });
    // Means the send was started, not that it succeeded; after a failure draftRestored hands the
    // text back.
    return true;
}

void TimelineScreenModel::removeAttachment(int index)
{
    if (m_timeline)
        m_timeline->removeAttachment(index);
}

void TimelineScreenModel::scrolled(qreal distanceFromTop)
{
    // Starts early, within 100 units of the top: 100 still loads older messages, 101 does not.
    if (m_timeline && distanceFromTop <= 100)
        m_timeline->startLoadMore();
}

QCoro::Task<void> TimelineScreenModel::addPicked(bool images)
{
    const QPointer<TimelineScreenModel> alive(this);
    MediaPickerService &picker = ProviderContainer::current().read(mediaPickerServiceProvider);
    // Named first: g++ 12 destroys a task awaited straight out of a conditional twice.
    QCoro::Task<std::optional<QList<AppFile>>> picking = images ? picker.pickImages() : picker.pickMedia();
    const std::optional<QList<AppFile>> files = co_await std::move(picking);
    // No value means there is nothing to add. The page is checked first, because addValid is a
    // member and the picker can stay open for long.
    if (alive && files)
        co_await addValid(*files);
}

QCoro::Task<void> TimelineScreenModel::addDropped(QList<QUrl> urls)
{
    const QPointer<TimelineScreenModel> alive(this);
    // Files beyond the limit are not counted as asked for, so they are not reported as unreadable.
    // If the limit were 10, 12 dropped items with 9 read would report one unreadable item, not
    // three.
    const qsizetype asked = std::min<qsizetype>(urls.size(), MediaPickerService::maxFiles);
    const QList<AppFile> files
        = co_await ProviderContainer::current().read(mediaPickerServiceProvider).readDropped(urls);
    if (!alive)
        co_return;
    if (const qsizetype unread = asked - files.size(); unread > 0)
        emit messageBar(unread == 1 ? QStringLiteral("A dropped item could not be read")
                                    : QStringLiteral("%1 dropped items could not be read").arg(unread));
    co_await addValid(files);
    // Lowered only after the last file has been validated, so the dragging state covers the whole
    // drop.
    if (alive)
        setDragging(false);
}

QCoro::Task<void> TimelineScreenModel::addValid(QList<AppFile> files)
{
    const QPointer<TimelineScreenModel> alive(this);
    MediaPickerService &picker = ProviderContainer::current().read(mediaPickerServiceProvider);
    for (const AppFile &file : files) {
        // One file at a time, so attachments are added in the order given. Each wait can see the
        // page close or the timeline go, hence the check within the loop rather than before it.
        const MediaValidationResult result = co_await picker.validateFile(file);
        if (!alive || !m_timeline)
            co_return;
        if (result.isValid)
            m_timeline->addAttachment(file); // a full list skips it without a word
        else
            queueRejection(result.errorMessage.value_or(QStringLiteral("Invalid file")));
    }
}

void TimelineScreenModel::queueRejection(const QString &text)
{
    m_rejections.append(text);
    // The first entry is the one on show. Later ones wait silently: three rejections in a row
    // signal once here, and each rejectionShown then brings up the next.
    if (m_rejections.size() == 1)
        emit rejectionChanged();
}

void TimelineScreenModel::rejectionShown()
{
    if (m_rejections.isEmpty())
        return;
    m_rejections.removeFirst();
    // Also signalled when the queue runs empty, so that the page learns there is nothing left to
    // show.
    emit rejectionChanged();
}

void TimelineScreenModel::call(QQuickItem *context)
{
    // Trimmed first, so a number of blanks counts as not available.
    const QString number = this->number().trimmed();
    if (number.isEmpty()) {
        emit messageBar(QStringLiteral("Phone number is not available"));
        return;
    }
    m_actions->startCall(number, context);
}

void TimelineScreenModel::showContact(QQuickItem *context)
{
    const auto c = shown();
    // A number is needed even when a contact is known. After that a known contact opens its
    // details, and an unknown one opens a form filled with the conversation's name and number.
    if (!c || c->externalNumber.isEmpty()) {
        emit messageBar(QStringLiteral("Contact data is not available yet"));
        return;
    }
    if (c->contact) {
        ContactActionSheet::contactDetail(context, c->contact->id);
        return;
    }
    // The form can outlast the page or see it switch conversations. The weak pointer and the id
    // captured now let the callback drop out in both cases, so that the contact does not land on
    // the wrong conversation.
    const QPointer<TimelineScreenModel> self(this);
    ContactActionSheet::createForm(
        context, c->name,
        [self, id = m_conversationId] {
            if (!self || self->m_conversationId != id)
                return;
            // Stored before headerChanged, because its listeners read the header through shown(),
            // which fills in m_added. The refresh then fetches the conversations again, in which
            // the service may name the contact itself.
            if (const auto &saved
                = ProviderContainer::current().read(contactFormProvider).state().savedContact)
                self->m_added = conversationContactOf(*saved);
            emit self->headerChanged();
            if (self->m_conversations)
                self->m_conversations->startRefresh();
        },
        c->externalNumber);
}

} // namespace olvex

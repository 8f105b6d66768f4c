/*
 * Mirrors the shared voicemail notifier's list into rows for QML. User actions go to the notifier,
 * whose stateChanged signal brings the result back through follow(), which picks the smallest
 * model change that fits and then emits viewChanged for the screen-wide properties. Row data is
 * served from the copy in m_rows, while loading, error and filter are read live from the
 * notifier's state. The open row is kept by voicemail id, so it stays with its entry when rows
 * move.
 */
#include "voicemail_list_model.h"

#include "core/error/error_handler.h"

#include <QPointer>

namespace olvex {

namespace {
// The mapped failure: an unmapped transport message may carry the request's address.
QString shownFailure(std::exception_ptr failure)
{
    // Must be called while the failure is in hand. Only the code UNKNOWN gets fixed text, with the
    // code carried over; other failures keep their mapped text.
    const NetworkException e = ErrorHandler::handle(failure);
    if (e.code() == QLatin1String("UNKNOWN"))
        return AppException(QStringLiteral("Unknown network error"), e.code()).toString();
    return e.toString();
}
} // namespace

VoicemailListModel::VoicemailListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_notifier(ProviderContainer::current().readShared(voicemailsProvider))
    , m_rows(m_notifier->state().voicemails)
{
    connect(m_notifier.get(), &VoicemailsNotifier::stateChanged, this, &VoicemailListModel::follow);
}

// Chooses between three updates. The same ids in the same order refresh in place, old rows
// unchanged plus new ones at the end become an insert, and anything else is a reset. With rows [7,
// 5], a next list of [7, 5, 3] inserts row 2, while [5] or [9, 7, 5] resets.
void VoicemailListModel::follow()
{
    const QList<Voicemail> &next = state().voicemails;
    const bool sameIds = next.size() == m_rows.size()
        && std::equal(next.cbegin(), next.cend(), m_rows.cbegin(),
            [](const Voicemail &a, const Voicemail &b) { return a.id == b.id; });
    // The size test must come first, since std::equal would otherwise read past the end of a
    // shorter next list. Whole entries are compared, so an append that also alters an old row
    // falls through to the reset.
    const bool appended = next.size() > m_rows.size()
        && std::equal(m_rows.cbegin(), m_rows.cend(), next.cbegin(),
            [](const Voicemail &a, const Voicemail &b) { return a == b; });
    if (sameIds) {
        m_rows = next;
        // An empty list has no last index to report.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0), index(int(m_rows.size()) - 1));
    } else if (appended) {
        const int first = int(m_rows.size());
        // Qt needs the begin call before the rows change and the end call after. An empty list
        // growing to 20 gives first 0 and inserts 0 to 19.
        beginInsertRows({}, first, int(next.size()) - 1);
        m_rows = next;
        endInsertRows();
        // The row that used to be last has lost that role, though its voicemail did not change.
        if (first > 0)
            emit dataChanged(index(first - 1), index(first - 1), { IsLastRole });
    } else {
        beginResetModel();
        m_rows = next;
        endResetModel();
    }
    emit viewChanged();
}

int VoicemailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant VoicemailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Voicemail &v = m_rows.at(index.row());
    switch (role) {
    case VoicemailIdRole:
        return v.id;
    case DisplayNameRole:
        return v.displayName();
    case ShortDurationRole:
        return v.shortDuration();
    case TimeAgoRole:
        return v.timeAgo();
    case IsReadRole:
        return v.isRead;
    case HasTranscriptionRole:
        return v.hasTranscription();
    case TranscriptionRole:
        return v.transcriptionText();
    case CallerNumberRole:
        return v.callerNumber.value_or(QString());
    case ExpandedRole:
        return m_expanded == v.id;
    case IsLastRole:
        return index.row() == m_rows.size() - 1;
    default:
        return {};
    }
}

QHash<int, QByteArray> VoicemailListModel::roleNames() const
{
    // Delegates bind to these names, so each entry has to stay in step with the Role enum and the
    // switch in data().
    return {
        { VoicemailIdRole, "voicemailId" },
        { DisplayNameRole, "displayName" },
        { ShortDurationRole, "shortDuration" },
        { TimeAgoRole, "timeAgo" },
        { IsReadRole, "isRead" },
        { HasTranscriptionRole, "hasTranscription" },
        { TranscriptionRole, "transcription" },
        { CallerNumberRole, "callerNumber" },
        { ExpandedRole, "expanded" },
        { IsLastRole, "isLast" },
    };
}

QString VoicemailListModel::view() const
{
    // Rows win over loading and error, so a refresh or a failure does not hide a list already on
    // screen.
    if (!m_rows.isEmpty())
        return QStringLiteral("list");
    if (state().isLoading)
        return QStringLiteral("loading");
    if (state().error)
        return QStringLiteral("error");
    return QStringLiteral("empty");
}

QString VoicemailListModel::emptyTitle() const
{
    return state().filter == VoicemailFilter::Unread ? QStringLiteral("No unread voicemails")
                                                     : QStringLiteral("No voicemails yet");
}

QString VoicemailListModel::emptyMessage() const
{
    return state().filter == VoicemailFilter::Unread
        ? QStringLiteral("All voicemails have been listened to")
        : QStringLiteral("When someone leaves you a voicemail, it will appear here");
}

QString VoicemailListModel::unreadFilterText(qint64 unread)
{
    // A count of 3 gives "Unread", two spaces and "3"; zero or less gives the bare word.
    return unread > 0 ? QStringLiteral("Unread  ") + QString::number(unread) : QStringLiteral("Unread");
}

QString VoicemailListModel::trailing() const
{
    // Loading is tested first, so progress shows even if the failure flag is still set.
    if (state().isLoadingMore)
        return QStringLiteral("progress");
    if (state().loadMoreFailed)
        return QStringLiteral("retry");
    return QStringLiteral("none");
}

// Returns a copy, which stays valid when follow() replaces m_rows; a row out of range gives
// nullopt.
std::optional<Voicemail> VoicemailListModel::at(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    return m_rows.at(row);
}

void VoicemailListModel::toggleExpanded(int row)
{
    const auto v = at(row);
    if (!v)
        return;
    m_expanded = m_expanded == v->id ? std::nullopt : std::optional<qint64>(v->id);
    // Only the open id is stored, not its row, so the whole range is told to re-read this role;
    // that covers both the row closing and the row opening.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), { ExpandedRole });
    // m_expanded is empty after a close, so closing a row marks nothing.
    if (m_expanded && !v->isRead)
        m_notifier->markAsRead(v->id);
}

void VoicemailListModel::markAsRead(int row)
{
    if (const auto v = at(row))
        m_notifier->markAsRead(v->id);
}

void VoicemailListModel::markAsUnread(int row)
{
    if (const auto v = at(row))
        m_notifier->markAsUnread(v->id);
}

QCoro::Task<void> VoicemailListModel::removeEntry(qint64 id)
{
    // The model may be destroyed while the request runs. The local shared_ptr keeps the notifier
    // alive across the wait, and the QPointer tells whether there is still a model to emit from.
    const QPointer<VoicemailListModel> alive(this);
    const std::shared_ptr<VoicemailsNotifier> notifier = m_notifier;
    QString message = QStringLiteral("Voicemail deleted");
    try {
        co_await notifier->remove(id);
    } catch (...) {
        message = QStringLiteral("Failed to delete: ") + shownFailure(std::current_exception());
    }
    if (alive)
        emit deleted(message);
}

} // namespace olvex

#pragma once

#include "providers/voicemails_notifier.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace olvex {

// The voicemail list as a screen shows it: one row per entry, the open row, the trailing
// row while a next page loads (or "Retry" after it failed), and which view stands in for
// the list when it has no rows.
class VoicemailListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY viewChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(int filter READ filter NOTIFY viewChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY viewChanged)
    Q_PROPERTY(QString unreadFilterText READ unreadFilterText NOTIFY viewChanged)
    Q_PROPERTY(QString trailing READ trailing NOTIFY viewChanged)

public:
    // Roles: voicemailId, displayName, shortDuration, timeAgo, isRead, hasTranscription, transcription,
    // callerNumber, expanded (the one row opened by toggleExpanded), isLast.
    enum Role {
        VoicemailIdRole = Qt::UserRole + 1,
        DisplayNameRole,
        ShortDurationRole,
        TimeAgoRole,
        IsReadRole,
        HasTranscriptionRole,
        TranscriptionRole,
        CallerNumberRole,
        ExpandedRole,
        IsLastRole,
    };

    explicit VoicemailListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "loading", "error", "empty" or "list".
    QString view() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString errorText() const { return state().errorText(); }
    int filter() const { return int(state().filter); }
    int unreadCount() const { return int(state().unreadCount); }
    QString unreadFilterText() const { return unreadFilterText(state().unreadCount); }
    // The "Unread" chip, with the count after it while there is one.
    static QString unreadFilterText(qint64 unread);
    // "progress", "retry" or "none".
    QString trailing() const;

    Q_INVOKABLE void load() { m_notifier->load(); }
    Q_INVOKABLE void refresh() { m_notifier->refresh(); }
    Q_INVOKABLE void setFilter(int filter) { m_notifier->setFilter(VoicemailFilter(filter)); }
    // The list came near its end while scrolling.
    Q_INVOKABLE void nearEnd() { m_notifier->loadMore(); }
    Q_INVOKABLE void retryMore() { m_notifier->loadMore(true); }
    // Opens the row (marking it read when unread), or closes it when it is open.
    Q_INVOKABLE void toggleExpanded(int row);
    Q_INVOKABLE void markAsRead(int row);
    Q_INVOKABLE void markAsUnread(int row);
    // Deletes the voicemail with this id (not a row: rows move while a confirmation is open).
    // Ends in `deleted(message)`: "Voicemail deleted" or "Failed to delete: " + failure.
    Q_INVOKABLE void remove(qint64 voicemailId) { removeEntry(voicemailId); }

signals:
    void viewChanged();
    void deleted(const QString &message);

private:
    const VoicemailsState &state() const { return m_notifier->state(); }
    std::optional<Voicemail> at(int row) const;
    QCoro::Task<void> removeEntry(qint64 id);
    void follow();

    std::shared_ptr<VoicemailsNotifier> m_notifier;
    QList<Voicemail> m_rows;
    std::optional<qint64> m_expanded;
};

} // namespace olvex

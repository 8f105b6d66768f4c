#pragma once

#include "features/messaging/domain/entities/timeline_message.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The timeline's messages for list views, oldest first. A view onto the notifier's list:
// it holds no copy and is told of each change as it happens.
class TimelineMessagesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a TimelineNotifier")
public:
    // Roles: messageId, content, hasContent, isOutbound, status, isFailed, attachments, hasMedia,
    // senderName, createdAt, message (the whole TimelineMessage), separator, timeText, statusMark,
    // showsMedia.
    enum Role {
        IdRole = Qt::UserRole + 1,
        ContentRole,
        HasContentRole,
        IsOutboundRole,
        StatusRole,
        IsFailedRole,
        AttachmentsRole,
        HasMediaRole,
        SenderNameRole,
        CreatedAtRole,
        MessageRole,
        // The day pill above the row ("TODAY", ...), empty when the day goes on.
        SeparatorRole,
        TimeTextRole,
        // "failed", "read", "double" (sent or delivered), "single" (any other), empty for inbound.
        StatusMarkRole,
        // Only MMS show their attachments.
        ShowsMediaRole,
    };

    explicit TimelineMessagesModel(const QList<TimelineMessage> &messages, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Called by the notifier around each change of its list.
    void beginReplace() { beginResetModel(); }
    void endReplace() { endResetModel(); }
    void beginInsert(int first, int count)
    {
        m_insertedFirst = first;
        m_insertedCount = count;
        beginInsertRows({}, first, first + count - 1);
    }
    void endInsert();
    void rowChanged(int row) { emit dataChanged(index(row), index(row)); }

private:
    QString separator(int row) const;

    const QList<TimelineMessage> &m_messages;
    int m_insertedFirst = 0;
    int m_insertedCount = 0;
};

} // namespace olvex

#include "timeline_messages_model.h"

#include "features/messaging/presentation/messaging_texts.h"

namespace olvex {

TimelineMessagesModel::TimelineMessagesModel(const QList<TimelineMessage> &messages, QObject *parent)
    : QAbstractListModel(parent)
    , m_messages(messages)
{
}

int TimelineMessagesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant TimelineMessagesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const TimelineMessage &m = m_messages.at(index.row());
    switch (role) {
    case IdRole:
        return m.id;
    case ContentRole:
        return m.content.value_or(QString());
    case HasContentRole:
        return m.hasContent();
    case IsOutboundRole:
        return m.direction == MessageDirection::outbound;
    case StatusRole:
        return m.status.value_or(QString());
    case IsFailedRole:
        return m.isFailed();
    case AttachmentsRole:
        return m.attachments;
    case HasMediaRole:
        return m.hasMedia();
    case SenderNameRole:
        return m.sender ? m.sender->name : QString();
    case CreatedAtRole:
        return m.createdAt;
    case MessageRole:
        return QVariant::fromValue(m);
    case SeparatorRole:
        return separator(index.row());
    case TimeTextRole:
        return messaging_texts::bubbleTime(m.createdAt);
    case StatusMarkRole:
        if (m.direction != MessageDirection::outbound)
            return QString();
        if (m.isFailed() || m.isRead())
            return *m.status;
        return m.isSent() || m.isDelivered() ? QStringLiteral("double") : QStringLiteral("single");
    case ShowsMediaRole:
        return m.messageType == MessageType::mms && m.hasMedia();
    default:
        return {};
    }
}

void TimelineMessagesModel::endInsert()
{
    endInsertRows();
    // The row after the new ones may gain or lose its day pill.
    const int next = m_insertedFirst + m_insertedCount;
    if (next < rowCount())
        emit dataChanged(index(next), index(next), { SeparatorRole });
}

QString TimelineMessagesModel::separator(int row) const
{
    const QDateTime &at = m_messages.at(row).createdAt;
    if (row > 0 && !messaging_texts::differentLocalDay(m_messages.at(row - 1).createdAt, at))
        return {};
    return messaging_texts::daySeparator(at, QDateTime::currentDateTime());
}

QHash<int, QByteArray> TimelineMessagesModel::roleNames() const
{
    return { { IdRole, "messageId" }, { ContentRole, "content" }, { HasContentRole, "hasContent" },
        { IsOutboundRole, "isOutbound" }, { StatusRole, "status" }, { IsFailedRole, "isFailed" },
        { AttachmentsRole, "attachments" }, { HasMediaRole, "hasMedia" }, { SenderNameRole, "senderName" },
        { CreatedAtRole, "createdAt" }, { MessageRole, "message" }, { SeparatorRole, "separator" },
        { TimeTextRole, "timeText" }, { StatusMarkRole, "statusMark" }, { ShowsMediaRole, "showsMedia" } };
}

} // namespace olvex

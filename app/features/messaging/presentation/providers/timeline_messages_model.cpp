#include "timeline_messages_model.h"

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
    case IdRole: return m.id;
    case ContentRole: return m.content.value_or(QString());
    case HasContentRole: return m.hasContent();
    case IsOutboundRole: return m.direction == MessageDirection::outbound;
    case StatusRole: return m.status.value_or(QString());
    case IsFailedRole: return m.isFailed();
    case AttachmentsRole: return m.attachments;
    case HasMediaRole: return m.hasMedia();
    case SenderNameRole: return m.sender ? m.sender->name : QString();
    case CreatedAtRole: return m.createdAt;
    case MessageRole: return QVariant::fromValue(m);
    default: return {};
    }
}

QHash<int, QByteArray> TimelineMessagesModel::roleNames() const
{
    return { { IdRole, "messageId" }, { ContentRole, "content" }, { HasContentRole, "hasContent" },
        { IsOutboundRole, "isOutbound" }, { StatusRole, "status" }, { IsFailedRole, "isFailed" },
        { AttachmentsRole, "attachments" }, { HasMediaRole, "hasMedia" }, { SenderNameRole, "senderName" },
        { CreatedAtRole, "createdAt" }, { MessageRole, "message" } };
}

} // namespace olvex

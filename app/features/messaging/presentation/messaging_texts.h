#pragma once

#include "features/messaging/domain/entities/conversation.h"
#include "features/messaging/domain/entities/timeline_message.h"

#include <QDateTime>
#include <QString>

namespace olvex::messaging_texts {

// The time of a conversation's last message in the list: today "5:08 PM", the day before
// "Yesterday", 7 whole days or more ago "Jan 5", else the weekday "Mon". Local time, en-US.
QString listTime(const QDateTime &at, const QDateTime &now);
// "TODAY", "YESTERDAY" or "JANUARY 5, 2025", for the local date of `at`.
QString daySeparator(const QDateTime &at, const QDateTime &now);
// Whether two messages fall on different local dates (a separator goes between them).
bool differentLocalDay(const QDateTime &a, const QDateTime &b);
// A bubble's time, "5:08 PM" in local time.
QString bubbleTime(const QDateTime &at);
// "1023 B", "1.0 KB", "1.0 MB".
QString fileSize(qint64 bytes);
// "99" or "99+" from 100 on; empty when nothing is unread.
QString unreadBadge(qint64 count);
// The message bar after a failed send: "Message not sent: Request timed out".
QString sendFailed(const QString &reason);
// The list preview: the last message's text, "Attachment" or "No messages yet".
QString preview(const Conversation &conversation);
// The avatar address: the contact's when it has one (even empty), else the conversation's.
QString avatarUrl(const Conversation &conversation);
// An index into the six avatar colours, the same for the same name.
int avatarColorIndex(const QString &name);
// Initials of a contact name for the new-conversation list.
QString initials(const QString &name);

// The title of a received message's notification: the sender's name, else the name of its
// conversation (when listed), else "Unknown"; an empty name counts as none.
QString notificationTitle(const TimelineMessage &message, const std::optional<Conversation> &conversation);

enum class AttachmentKind { image, video, audio, document };
AttachmentKind attachmentKind(const QString &extension);

} // namespace olvex::messaging_texts

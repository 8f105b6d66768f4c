#include "messaging_texts.h"

#include <QLocale>
#include <QStringList>

namespace olvex::messaging_texts {

namespace {
const QLocale enUs(QLocale::English, QLocale::UnitedStates);
}

QString listTime(const QDateTime &at, const QDateTime &now)
{
    const QDateTime local = at.toLocalTime();
    const QDate today = now.toLocalTime().date();
    if (local.date() == today)
        return enUs.toString(local.time(), QStringLiteral("h:mm AP"));
    if (local.date() == today.addDays(-1))
        return QStringLiteral("Yesterday");
    if (at.secsTo(now) >= 7 * 24 * 3600)
        return enUs.toString(local.date(), QStringLiteral("MMM d"));
    return enUs.toString(local.date(), QStringLiteral("ddd"));
}

QString daySeparator(const QDateTime &at, const QDateTime &now)
{
    const QDate day = at.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return QStringLiteral("TODAY");
    if (day == today.addDays(-1))
        return QStringLiteral("YESTERDAY");
    return enUs.toString(day, QStringLiteral("MMMM d, yyyy")).toUpper();
}

bool differentLocalDay(const QDateTime &a, const QDateTime &b)
{
    return a.toLocalTime().date() != b.toLocalTime().date();
}

QString bubbleTime(const QDateTime &at)
{
    return enUs.toString(at.toLocalTime().time(), QStringLiteral("h:mm AP"));
}

QString fileSize(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

QString unreadBadge(qint64 count)
{
    if (count < 1)
        return {};
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString sendFailed(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("Message not sent")
                            : QStringLiteral("Message not sent: ") + reason;
}

QString notificationTitle(const TimelineMessage &message, const std::optional<Conversation> &conversation)
{
    if (message.sender && !message.sender->name.isEmpty())
        return message.sender->name;
    if (conversation && !conversation->name.isEmpty())
        return conversation->name;
    return QStringLiteral("Unknown");
}

QString preview(const Conversation &conversation)
{
    if (const std::optional<QString> text = conversation.lastMessageText())
        return *text;
    return conversation.lastMessage ? QStringLiteral("Attachment") : QStringLiteral("No messages yet");
}

QString avatarUrl(const Conversation &conversation)
{
    if (conversation.contact && conversation.contact->avatar)
        return *conversation.contact->avatar;
    return conversation.avatar.value_or(QString());
}

int avatarColorIndex(const QString &name)
{
    // A fixed hash, so a name keeps its colour across runs (qHash is seeded per process).
    quint32 h = 2166136261u;
    for (const QChar c : name)
        h = (h ^ c.unicode()) * 16777619u;
    return int(h % 6);
}

QString initials(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char(' '));
    if (parts.size() >= 2)
        return (parts.at(0).left(1) + parts.at(1).left(1)).toUpper();
    return name.left(2).toUpper();
}

AttachmentKind attachmentKind(const QString &extension)
{
    static const QStringList images { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic") };
    if (images.contains(extension))
        return AttachmentKind::image;
    if (extension == QLatin1String("mp4"))
        return AttachmentKind::video;
    if (extension == QLatin1String("mp3"))
        return AttachmentKind::audio;
    return AttachmentKind::document;
}

} // namespace olvex::messaging_texts

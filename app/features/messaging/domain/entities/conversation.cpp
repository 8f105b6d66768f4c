/*
 * Turns server JSON into conversations, each with an optional last message and contact, and turns
 * them back into JSON or labelled text. Conversation::fromJson reads the outer object and hands
 * the nested ones to the other two types; toJson goes down the same way. A TextPool passed along
 * during reading supplies the type and direction texts, which repeat from row to row. The display
 * methods read only the fields already filled in and choose between the contact, the
 * conversation's own name and a fixed fallback.
 */
#include "conversation.h"

#include "core/json/json_reader.h"
#include "text_form.h"

#include <QStringList>

namespace olvex {

namespace {

// An empty word gives an empty string, since left(1) takes at most one character; "lee" gives "L".
QString firstUpper(const QString &word)
{
    return word.left(1).toUpper();
}

} // namespace

// Only the id goes through a require reader. The texts stay optional, so an absent one can be told
// from an empty one, and both flags fall back to false. The using-directive finds the namespace
// although the parameter is also called json, because it looks up namespace names only.
ConversationContact ConversationContact::fromJson(const QJsonObject &json)
{
    using namespace json;
    ConversationContact c;
    c.id = requireInt(json, QStringLiteral("id"));
    c.name = optionalString(json, QStringLiteral("name"));
    c.firstName = optionalString(json, QStringLiteral("first_name"));
    c.lastName = optionalString(json, QStringLiteral("last_name"));
    c.email = optionalString(json, QStringLiteral("email"));
    c.company = optionalString(json, QStringLiteral("company"));
    c.phoneNumber = optionalString(json, QStringLiteral("phone_number"));
    c.mobileNumber = optionalString(json, QStringLiteral("mobile_number"));
    c.avatar = optionalString(json, QStringLiteral("avatar"));
    c.initials = optionalString(json, QStringLiteral("initials"));
    c.isFavorite = optionalBool(json, QStringLiteral("is_favorite")).value_or(false);
    c.type = optionalString(json, QStringLiteral("type"));
    c.isComplete = optionalBool(json, QStringLiteral("is_complete")).value_or(false);
    return c;
}

// Writes the same keys that fromJson reads. The using-declaration is needed: without it,
// toJson(name) would find this member function, which takes no argument, and would not compile.
QJsonObject ConversationContact::toJson() const
{
    using json::toJson;
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("name"), toJson(name) },
        { QStringLiteral("first_name"), toJson(firstName) },
        { QStringLiteral("last_name"), toJson(lastName) },
        { QStringLiteral("email"), toJson(email) },
        { QStringLiteral("company"), toJson(company) },
        { QStringLiteral("phone_number"), toJson(phoneNumber) },
        { QStringLiteral("mobile_number"), toJson(mobileNumber) },
        { QStringLiteral("avatar"), toJson(avatar) },
        { QStringLiteral("initials"), toJson(initials) },
        { QStringLiteral("is_favorite"), isFavorite },
        { QStringLiteral("type"), toJson(type) },
        { QStringLiteral("is_complete"), isComplete },
    };
}

// The labels are the member names, such as firstName, not the JSON keys, such as first_name.
QString ConversationContact::toString() const
{
    return TextForm("ConversationContact")
        .add("id", id)
        .add("name", name)
        .add("firstName", firstName)
        .add("lastName", lastName)
        .add("email", email)
        .add("company", company)
        .add("phoneNumber", phoneNumber)
        .add("mobileNumber", mobileNumber)
        .add("avatar", avatar)
        .add("initials", initials)
        .add("isFavorite", isFavorite)
        .add("type", type)
        .add("isComplete", isComplete)
        .done();
}

QString ConversationContact::fullName() const
{
    // Presence decides here, not content: the single name is used only when both parts are absent.
    if (!firstName && !lastName)
        return name.value_or(QString());
    // A missing part leaves the joining space at one end, hence the trim: "Ada" without a last
    // name becomes "Ada " and then "Ada".
    return (firstName.value_or(QString()) + QLatin1Char(' ') + lastName.value_or(QString())).trimmed();
}

QString ConversationContact::displayInitials() const
{
    // Initials that came with the data win over computed ones, unless they are empty.
    if (initials && !initials->isEmpty())
        return *initials;
    const QString first = firstName.value_or(QString());
    const QString last = lastName.value_or(QString());
    // Both parts give two letters, "Ann" and "lee" making "AL"; the cases below need just one part
    // and give a single letter.
    if (!first.isEmpty() && !last.isEmpty())
        return firstUpper(first) + firstUpper(last);
    if (!first.isEmpty())
        return firstUpper(first);
    if (!last.isEmpty())
        return firstUpper(last);
    return QStringLiteral("?");
}

LastMessagePreview LastMessagePreview::fromJson(const QJsonObject &json, TextPool &texts)
{
    using namespace json;
    LastMessagePreview p;
    p.id = requireInt(json, QStringLiteral("id"));
    p.content = optionalString(json, QStringLiteral("content"));
    // p.type still holds its initial "sms" here, so the default is stated in one place, the
    // struct.
    p.type = texts.take(optionalString(json, QStringLiteral("type")).value_or(p.type));
    p.createdAt = requireDate(json, QStringLiteral("created_at"));
    // The direction has no default, unlike the type.
    p.direction = texts.take(requireString(json, QStringLiteral("direction")));
    return p;
}

QJsonObject LastMessagePreview::toJson() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("content"), json::toJson(content) },
        { QStringLiteral("type"), type },
        { QStringLiteral("created_at"), json::dateText(createdAt) },
        { QStringLiteral("direction"), direction },
    };
}

QString LastMessagePreview::toString() const
{
    return TextForm("LastMessagePreview")
        .add("id", id)
        .add("content", content)
        .add("type", type)
        .add("createdAt", createdAt)
        .add("direction", direction)
        .done();
}

// The pool lives for this call only, so nothing is shared between conversations read this way. To
// read a list, pass one pool to the other overload for all its rows.
Conversation Conversation::fromJson(const QJsonObject &json)
{
    TextPool texts;
    return fromJson(json, texts);
}

Conversation Conversation::fromJson(const QJsonObject &json, TextPool &texts)
{
    using namespace json;
    Conversation c;
    c.id = requireInt(json, QStringLiteral("id"));
    // As with the preview, the fallback is the struct's own initial "sms".
    c.type = texts.take(optionalString(json, QStringLiteral("type")).value_or(c.type));
    c.name = requireString(json, QStringLiteral("name"));
    c.externalNumber = requireString(json, QStringLiteral("external_number"));
    c.avatar = optionalString(json, QStringLiteral("avatar"));
    // The same pool goes down to the preview, so its type can share text with the conversation's.
    // Without the object, lastMessage stays empty.
    if (auto last = optionalObject(json, QStringLiteral("last_message")))
        c.lastMessage = LastMessagePreview::fromJson(*last, texts);
    c.unreadCount = optionalInt(json, QStringLiteral("unread_count")).value_or(0);
    c.isPinned = optionalBool(json, QStringLiteral("is_pinned")).value_or(false);
    c.isMuted = optionalBool(json, QStringLiteral("is_muted")).value_or(false);
    c.lastMessageAt = optionalDate(json, QStringLiteral("last_message_at"));
    // The contact read here is moved behind a shared pointer, so later copies of the conversation
    // do not copy it.
    if (auto contact = optionalObject(json, QStringLiteral("contact")))
        c.contact = ConversationContact::fromJson(*contact);
    return c;
}

QJsonObject Conversation::toJson() const
{
    using json::toJson;
    // An absent last message or contact is written as a JSON null under its key; the key is not
    // dropped.
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("type"), type },
        { QStringLiteral("name"), name },
        { QStringLiteral("external_number"), externalNumber },
        { QStringLiteral("avatar"), toJson(avatar) },
        { QStringLiteral("last_message"), lastMessage ? QJsonValue(lastMessage->toJson()) : QJsonValue() },
        { QStringLiteral("unread_count"), unreadCount },
        { QStringLiteral("is_pinned"), isPinned },
        { QStringLiteral("is_muted"), isMuted },
        { QStringLiteral("last_message_at"), toJson(lastMessageAt) },
        { QStringLiteral("contact"), contact ? QJsonValue(contact->toJson()) : QJsonValue() },
    };
}

QString Conversation::toString() const
{
    return TextForm("Conversation")
        .add("id", id)
        .add("type", type)
        .add("name", name)
        .add("externalNumber", externalNumber)
        .add("avatar", avatar)
        .add("lastMessage", lastMessage)
        .add("unreadCount", unreadCount)
        .add("isPinned", isPinned)
        .add("isMuted", isMuted)
        .add("lastMessageAt", lastMessageAt)
        .add("contact", contact)
        .done();
}

QString Conversation::displayName() const
{
    if (contact) {
        const QString full = contact->fullName();
        // A contact without usable names falls through to the conversation's own name instead of
        // giving a blank title.
        if (!full.isEmpty())
            return full;
    }
    return name;
}

QString Conversation::displayInitials() const
{
    // A contact settles the initials alone: its answer is returned as it is, even when that is
    // "?".
    if (contact)
        return contact->displayInitials();
    // Skipping empty parts keeps doubled or outer spaces from counting as words: "Ann  Lee" gives
    // two words, not three.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Words after the second are ignored, so "Ann Mary Lee" gives "AM".
    if (words.size() >= 2)
        return firstUpper(words[0]) + firstUpper(words[1]);
    if (words.size() == 1)
        return firstUpper(words[0]);
    return QStringLiteral("?");
}

// The text to show for the newest message, or nothing when there is no message or nothing to say
// about it.
std::optional<QString> Conversation::lastMessageText() const
{
    if (!lastMessage)
        return std::nullopt;
    // Written text comes before the photo label: an "mms" with "Look" gives "Look", and one with
    // empty content gets the label below.
    if (lastMessage->content && !lastMessage->content->isEmpty())
        return *lastMessage->content;
    if (lastMessage->type == QLatin1String("mms"))
        return QStringLiteral("📷 Photo");
    return std::nullopt;
}

} // namespace olvex

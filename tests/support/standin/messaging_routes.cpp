// Messaging: the user's own lines (also behind the active-number resource), the
// conversations of each line, their messages with attachments, sending, and the contact
// search for new conversations. Sent and received messages are announced on the real-time
// channels of their line and conversation.
#include "broadcasting.h"
#include "large_account.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

namespace {

// Ids link the maps: a user id leads to lines, a line id to conversations, a conversation id to
// messages. A conversation's row also holds a preview of its newest message, which sendMessage()
// and receiveMessage() refresh along with the thread.
struct MessagingData {
    QHash<qint64, QJsonArray> lines; // by user id
    // A user without an entry reads as null too, since value() then gives a default QJsonValue.
    QHash<qint64, QJsonValue> activeLine; // by user id; null: none chosen
    QHash<qint64, QJsonArray> conversations; // by line id
    QHash<qint64, QJsonArray> messages; // by conversation id, oldest first
    QJsonArray contacts;
    qint64 nextConversationId = 900;
    // One counter serves all conversations, so ids are unique and rise in the order messages are
    // made. Paging by before_id depends on that.
    qint64 nextMessageId = 70000;
    int pageSize = 20;
    // The key is the whole request path, built in sendMessage() and looked up unchanged by the
    // media route.
    QHash<QString, std::pair<QByteArray, QByteArray>> sentMedia; // path -> (content type, bytes)
    bool seeded = false;
};

void seed(MessagingData &d, const QString &origin);

// The messaging data, seeded on first use: by then the stand-in listens and knows its own address.
MessagingData &messaging(Standin &s)
{
    MessagingData &d = s.data<MessagingData>();
    if (!d.seeded) {
        d.seeded = true;
        seed(d, s.baseUrl());
    }
    return d;
}

// The six fraction digits are literal zeros, so messages made within one second carry equal times.
// Their order comes from their place in the thread, not from the timestamp.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString("yyyy-MM-ddTHH:mm:ss.000000Z");
}

QDateTime minutesAgo(qint64 minutes)
{
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes);
}

// Expects "+1" and ten digits, as the slices are fixed: "+15550107000" becomes "(555) 010-7000".
// Without activeMinutesAgo the last activity is null and has_activity is false. The counts are
// stored as given, not worked out from the conversations.
QJsonObject line(
    qint64 id, const QString &number, int unread, int missed, std::optional<qint64> activeMinutesAgo)
{
    const QString formatted
        = QStringLiteral("(%1) %2-%3").arg(number.mid(2, 3), number.mid(5, 3), number.mid(8));
    return { { "id", id }, { "number", number }, { "formatted_number", formatted },
        { "unread_messages_count", unread }, { "missed_calls_count", missed },
        { "last_activity_at",
            activeMinutesAgo ? QJsonValue(isoUtc(minutesAgo(*activeMinutesAgo))) : QJsonValue() },
        { "has_activity", activeMinutesAgo.has_value() } };
}

// Turns a contactRow() object into the form nested in a conversation, where full_name is called
// name. An empty row means the number belongs to no contact and gives null.
QJsonValue contactOf(const QJsonObject &row)
{
    if (row.isEmpty())
        return QJsonValue();
    return QJsonObject { { "id", row.value("id") }, { "name", row.value("full_name") },
        { "first_name", row.value("first_name") }, { "last_name", row.value("last_name") },
        { "email", row.value("email") }, { "company", row.value("company") },
        { "phone_number", row.value("phone_number") }, { "mobile_number", row.value("mobile_number") },
        { "avatar", row.value("avatar") }, { "initials", row.value("initials") },
        { "is_favorite", row.value("is_favorite") }, { "type", row.value("type") }, { "is_complete", true } };
}

// `last` and `company` may be null pointers and then become JSON null. `first`, and `last` when
// given, must not be empty, because their first characters make the initials: "Jordan", "Blake"
// gives "JB", and "Noor" alone gives "N".
QJsonObject contactRow(
    qint64 id, const char *first, const char *last, const char *number, const char *company, bool favorite)
{
    const QString firstName = QString::fromUtf8(first);
    const QJsonValue lastName = last ? QJsonValue(QString::fromUtf8(last)) : QJsonValue();
    const QString full = last ? firstName + ' ' + lastName.toString() : firstName;
    const QString initials = last ? QString(firstName[0]) + lastName.toString()[0] : QString(firstName[0]);
    return { { "id", id }, { "full_name", full }, { "first_name", firstName }, { "last_name", lastName },
        { "phone_number", QString::fromLatin1(number) }, { "mobile_number", QJsonValue() },
        { "formatted_phone",
            QStringLiteral("(%1) %2-%3")
                .arg(QString(number).mid(2, 3), QString(number).mid(5, 3), QString(number).mid(8)) },
        { "email", QStringLiteral("%1@example.test").arg(firstName.toLower()) },
        { "company", company ? QJsonValue(QString::fromUtf8(company)) : QJsonValue() },
        { "is_favorite", favorite }, { "avatar_url", QJsonValue() }, { "avatar", QJsonValue() },
        { "type", "shared" }, { "initials", initials.toUpper() } };
}

// Each call takes the next message id, so a thread has to be built oldest first. `minutes` is the
// age of the message. Any attachment makes it "mms", and empty content or an empty sender becomes
// null.
QJsonObject message(MessagingData &d, qint64 conversationId, qint64 minutes, bool inbound,
    const QString &content, const QJsonArray &attachments, const QJsonObject &sender, const char *status)
{
    const QString at = isoUtc(minutesAgo(minutes));
    return { { "id", d.nextMessageId++ }, { "conversation_id", conversationId }, { "type", "message" },
        { "message_type", attachments.isEmpty() ? "sms" : "mms" },
        { "content", content.isEmpty() ? QJsonValue() : QJsonValue(content) },
        { "sender", sender.isEmpty() ? QJsonValue() : QJsonValue(sender) },
        { "direction", inbound ? "inbound" : "outbound" }, { "status", status },
        { "attachments", attachments }, { "timestamp", at }, { "created_at", at } };
}

// Here "type" carries the message's message_type, "sms" or "mms"; in the message itself "type" is
// "message".
QJsonObject previewOf(const QJsonObject &m)
{
    return { { "id", m.value("id") }, { "content", m.value("content") }, { "type", m.value("message_type") },
        { "created_at", m.value("created_at") }, { "direction", m.value("direction") } };
}

// A conversation with its messages; `script` alternates inbound and outbound lines.
void addConversation(MessagingData &d, qint64 lineId, const QString &externalNumber, const QString &name,
    const QJsonObject &contactRowValue, qint64 newestMinutesAgo, const QStringList &script, int unread,
    const QJsonArray &attachmentsOfLast = {})
{
    const qint64 id = d.nextConversationId++;
    // receiveMessage() and fillConversation() use the same 3000 + id, so the other side keeps one
    // sender id throughout: conversation 900 has sender 3900.
    const QJsonObject them { { "id", 3000 + id }, { "name", name }, { "avatar", QJsonValue() } };
    const QJsonObject us = lineId == 11
        ? QJsonObject { { "id", 2 }, { "name", "Sam" }, { "avatar", QJsonValue() } }
        : QJsonObject { { "id", 1 }, { "name", "Alex Morgan" }, { "avatar", QJsonValue() } };
    QJsonArray thread;
    for (qsizetype i = 0; i < script.size(); ++i) {
        // The first line of a script is inbound, so a script of odd length also ends with an
        // inbound message, and the attachments then come from the other side.
        const bool inbound = i % 2 == 0;
        const bool last = i == script.size() - 1;
        // Messages lie 47 minutes apart, counted back from the newest. Five lines with the newest
        // 12 minutes old get the ages 200, 153, 106, 59 and 12.
        const qint64 minutes = newestMinutesAgo + (script.size() - 1 - i) * 47;
        thread.append(message(d, id, minutes, inbound, script[i], last ? attachmentsOfLast : QJsonArray(),
            inbound ? them : us, inbound ? "delivered" : (last ? "sent" : "read")));
    }
    d.messages.insert(id, thread);
    // An empty script leaves no newest message, and the row then has null for both last_message
    // and last_message_at.
    const QJsonObject newest = thread.isEmpty() ? QJsonObject() : thread.last().toObject();
    // operator[] creates the list for a line that has none yet. Rows are appended, so the list
    // keeps the order in which conversations were added.
    d.conversations[lineId].append(QJsonObject { { "id", id }, { "type", "sms" }, { "name", name },
        { "external_number", externalNumber }, { "avatar", QJsonValue() },
        { "last_message", newest.isEmpty() ? QJsonValue() : QJsonValue(previewOf(newest)) },
        { "unread_count", unread }, { "is_pinned", false }, { "is_muted", false },
        { "last_message_at", newest.isEmpty() ? QJsonValue() : newest.value("created_at") },
        { "contact", contactOf(contactRowValue) } });
}

void seed(MessagingData &d, const QString &origin)
{
    d.contacts = { contactRow(501, "Jordan", "Blake", "+15550142201", "Blake & Co", true),
        contactRow(502, "Priya", "Raman", "+15550142202", nullptr, false),
        contactRow(504, "Harbor", "Labs", "+15550142204", "Harbor Labs", false),
        contactRow(506, "Wen", "Zhao", "+15550142206", "Bayside Clinic", true),
        contactRow(508, "Luis", "Ortega", "+15550142208", nullptr, false),
        contactRow(509, "Noor", nullptr, "+15550142209", nullptr, false) };
    // Takes a position in the list above, not a contact id: row(3) is contact 506. A contact
    // inserted in the middle shifts the ones after it.
    const auto row = [&](int i) { return d.contacts.at(i).toObject(); };

    d.lines.insert(1,
        { line(7, "+15550107000", 3, 2, 12), line(8, "+15550108000", 0, 0, std::nullopt),
            line(9, "+15550109000", 1, 0, 2880) });
    d.lines.insert(2, { line(11, "+15550111000", 0, 1, 400) });
    d.activeLine.insert(1, 8);
    d.activeLine.insert(2, QJsonValue());

    // Pictures the stand-in serves itself (demo_pictures/, all PNG), so that nothing is fetched off the
    // machine.
    const auto media
        = [&](const char *file) { return origin + QStringLiteral("/media/mms/") + QLatin1String(file); };
    const QJsonArray photo { QJsonObject {
        { "url", media("insurance-card.png") }, { "type", "image/png" } } };
    addConversation(d, 7, "+15550142201", "Jordan Blake", row(0), 12,
        { "Hi, is Dr. Park in on Thursday?", "She is, from 9 to 4.", "Great, can I book 10:30?",
            "Booked. See you then!", "Thanks! Here is my insurance card." },
        2, photo);
    // A number without a contact: the number doubles as the name, and the empty row makes the
    // contact null.
    addConversation(
        d, 7, "+15550142205", "+15550142205", {}, 95, { "Wrong number, sorry", "No problem." }, 0);
    addConversation(d, 7, "+15550142202", "Priya Raman", row(1), 1440 * 3,
        { "Running 10 minutes late", "Thanks for letting us know" }, 0);
    // Attachments differ in form: the photo above is an object with url and type, while here one
    // is a bare URL string and the other an object with just a url.
    addConversation(d, 7, "+15550142206", "Wen Zhao", row(3), 300,
        { "Lab results are ready", "Please send them over", "Attached.", "Got them, thank you",
            "Two more pages" },
        1, { media("lab-results.png"), QJsonObject { { "url", media("lab-results-2.png") } } });
    addConversation(d, 7, "+15550142209", "Noor", row(5), 0, {}, 0); // opened, nothing sent yet
    // With the default page size of 20, these 45 messages take three requests to read: 20, 20 and
    // 5.
    QStringList longThread;
    for (int i = 0; i < 45; ++i)
        longThread << QStringLiteral("Message %1 about the supply order").arg(i + 1);
    // Its days fall the same way whatever the time of day (the newest is yesterday at 05:00), so
    // that where its day pills stand does not depend on when the tests run.
    const qint64 sinceMidnight = QTime::currentTime().msecsSinceStartOfDay() / 60000;
    // At 14:00 this gives 840 + 1140 = 1980 minutes, or 33 hours, back. The oldest message is 44 *
    // 47 = 2068 minutes older still, so the thread touches three calendar days.
    addConversation(d, 7, "+15550142204", "Harbor Labs", row(2), sinceMidnight + 19 * 60, longThread, 0);
    addConversation(d, 9, "+15550142208", "Luis Ortega", row(4), 2880, { "Can you call me back?" }, 1);
    addConversation(d, 11, "+15550142201", "Jordan Blake", row(0), 400, { "Hello Sam", "Hi Jordan" }, 0);
}

// The same body goes to both channels. Their names must keep the prefixes that
// ownsMessagingChannel() checks.
void announce(Standin &s, qint64 lineId, qint64 conversationId, const QString &event, const QJsonObject &m)
{
    const QJsonObject data { { "message", m } };
    broadcast(s, QStringLiteral("private-phone-number.%1").arg(lineId), event, data);
    broadcast(s, QStringLiteral("private-conversation.%1").arg(conversationId), event, data);
}

// Points into the stored map, so changes through it last, which the read route relies on. A user
// without lines gets an empty list inserted; that can move the map's entries, so do not keep the
// pointer across calls for other users.
QJsonArray *linesOf(Standin &s, const DemoUser &user)
{
    return &messaging(s).lines[user.id];
}

bool ownsLine(Standin &s, const DemoUser &user, qint64 lineId)
{
    for (const QJsonValue &l : *linesOf(s, user)) {
        if (l.toObject().value("id").toInteger() == lineId)
            return true;
    }
    return false;
}

// The line that holds a conversation, when the user owns it.
std::optional<qint64> lineOfConversation(Standin &s, const DemoUser &user, qint64 conversationId)
{
    auto &d = messaging(s);
    // Walks the lines of all users and then asks for ownership, so a conversation of another user
    // gives the same result as one that does not exist.
    for (auto it = d.conversations.cbegin(); it != d.conversations.cend(); ++it) {
        for (const QJsonValue &c : it.value()) {
            if (c.toObject().value("id").toInteger() == conversationId && ownsLine(s, user, it.key()))
                return it.key();
        }
    }
    return std::nullopt;
}

// Reads {id} from the path. Text that is no number, an unknown id and another user's conversation
// all give nullopt, which the routes answer with not found. After a success, callers may
// dereference lineOfConversation() for the same id without a check.
std::optional<qint64> conversationArg(Standin &s, const Request &r, const DemoUser &user)
{
    bool ok = false;
    const qint64 id = r.args.value("id").toLongLong(&ok);
    if (!ok || !lineOfConversation(s, user, id))
        return std::nullopt;
    return id;
}

// toObject() gives a copy, so the changed row has to be put back with replace(). It keeps its
// place in the list, and `change` is not called when no row matches.
void updateConversation(
    Standin &s, qint64 lineId, qint64 conversationId, const std::function<void(QJsonObject &)> &change)
{
    QJsonArray &list = messaging(s).conversations[lineId];
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject c = list.at(i).toObject();
        if (c.value("id").toInteger() == conversationId) {
            change(c);
            list.replace(i, c);
        }
    }
}

} // namespace

// Gives an empty string when no line is chosen or the chosen id is not among the user's lines.
// After seeding, user 1 gets "+15550108000" and user 2 the empty string.
QString activeLineNumber(Standin &standin, qint64 userId)
{
    auto &d = messaging(standin);
    const QJsonValue active = d.activeLine.value(userId);
    for (const QJsonValue &l : d.lines.value(userId))
        if (!active.isNull() && l.toObject().value("id") == active)
            return l.toObject().value("number").toString();
    return {};
}

namespace {

// Shared by reading and setting the active number, so both answer in the same form. The lines come
// without their counts and activity.
QJsonObject linesPayload(Standin &s, const DemoUser &user)
{
    QJsonArray brief;
    for (const QJsonValue &l : *linesOf(s, user)) {
        const QJsonObject o = l.toObject();
        brief.append(QJsonObject { { "id", o.value("id") }, { "number", o.value("number") },
            { "formatted_number", o.value("formatted_number") } });
    }
    return { { "active_phone_number_id", messaging(s).activeLine.value(user.id) },
        { "phone_numbers", brief } };
}

// Validates first, then stores the message, refreshes the conversation's preview and announces it.
// The reply holds the same object as the event, so a client can match the two by id.
Reply sendMessage(Standin &s, const Request &r, DemoUser &user)
{
    const auto conversationId = conversationArg(s, r, user);
    if (!conversationId)
        return Reply::notFound();
    auto &d = messaging(s);
    QString content;
    QJsonArray attachments;
    // A form may carry text and files; parts with other names, and attachments without a file
    // name, are passed over. A JSON body can carry text alone, and there content must be a string,
    // so null is refused.
    if (r.isMultipart()) {
        for (const FormPart &part : r.formParts()) {
            if (part.name == "content")
                content = QString::fromUtf8(part.data);
            else if (part.name.startsWith("attachments[") && !part.fileName.isEmpty()) {
                // Named by message and place, never by the sender's file name.
                const QString path
                    = QStringLiteral("/media/mms/%1-%2").arg(d.nextMessageId).arg(attachments.size());
                // nextMessageId is only read here; message() takes that same id further down, so
                // no other message may be made in between. The second file of message 70100 gets
                // the path /media/mms/70100-1.
                d.sentMedia.insert(path, { part.contentType, part.data });
                attachments.append(s.baseUrl() + path);
            }
        }
    } else {
        const QJsonValue text = r.json().value("content");
        if (!text.isString())
            return Reply::validation("content", "The content field must be a string.");
        content = text.toString();
    }
    // Files alone are enough, and content is then null in the message. Text is not trimmed, so a
    // single space counts as content.
    if (content.isEmpty() && attachments.isEmpty())
        return Reply::validation("content", "The content field is required when no attachment is sent.");
    QJsonObject sent = message(d, *conversationId, 0, false, content, attachments,
        QJsonObject { { "id", user.id }, { "name", user.profile.value("first_name").toString() },
            { "avatar", QJsonValue() } },
        "sent");
    d.messages[*conversationId].append(sent);
    // The list shows its preview from the row, not from the thread, so the row must follow each
    // sent message. The unread count stays as it was.
    updateConversation(
        s, *lineOfConversation(s, user, *conversationId), *conversationId, [&](QJsonObject &c) {
            c.insert("last_message", previewOf(sent));
            c.insert("last_message_at", sent.value("created_at"));
        });
    // Comes after the thread and the row are updated, so a client that fetches on this event finds
    // the message there.
    announce(s, *lineOfConversation(s, user, *conversationId), *conversationId, "message.sent", sent);
    return Reply::json(QJsonObject { { "data", sent } }, 201);
}

} // namespace

// Takes all text after the first dot as the id: "private-conversation.900" gives 900, while
// "private-conversation.900.x" is no number and is refused. Other prefixes are refused as well.
bool ownsMessagingChannel(Standin &s, const DemoUser &user, const QString &channel)
{
    bool ok = false;
    const qint64 id = channel.section('.', 1).toLongLong(&ok);
    if (!ok)
        return false;
    if (channel.startsWith(QLatin1String("private-phone-number.")))
        return ownsLine(s, user, id);
    if (channel.startsWith(QLatin1String("private-conversation.")))
        return lineOfConversation(s, user, id).has_value();
    return false;
}

// Plays the other side writing to us. No user is involved, so the conversation is looked for on
// all lines; an unknown id stores nothing and returns an empty object.
QJsonObject receiveMessage(Standin &s, qint64 conversationId, const QString &content)
{
    auto &d = messaging(s);
    for (auto it = d.conversations.cbegin(); it != d.conversations.cend(); ++it) {
        for (const QJsonValue &c : it.value()) {
            const QJsonObject conversation = c.toObject();
            if (conversation.value("id").toInteger() != conversationId)
                continue;
            const QJsonObject them { { "id", 3000 + conversationId }, { "name", conversation.value("name") },
                { "avatar", QJsonValue() } };
            const QJsonObject received = message(d, conversationId, 0, true, content, {}, them, "delivered");
            d.messages[conversationId].append(received);
            // The line id is copied out because updateConversation() replaces a row in the very
            // list being walked. The loop must not continue after that, hence the return at the
            // end of this block.
            const qint64 lineId = it.key();
            updateConversation(s, lineId, conversationId, [&](QJsonObject &row) {
                row.insert("last_message", previewOf(received));
                row.insert("last_message_at", received.value("created_at"));
                row.insert("unread_count", row.value("unread_count").toInteger() + 1);
            });
            announce(s, lineId, conversationId, "message.received", received);
            return received;
        }
    }
    return {};
}

// Replaces the thread with `count` new messages rather than adding to it; zero leaves it empty.
// Our side is user 1 whatever the line.
void fillConversation(Standin &s, qint64 conversationId, int count)
{
    auto &d = messaging(s);
    QJsonValue name;
    for (const QJsonArray &list : std::as_const(d.conversations)) {
        for (const QJsonValue &c : list) {
            if (c.toObject().value("id").toInteger() == conversationId)
                name = c.toObject().value("name");
        }
    }
    const QJsonObject them { { "id", 3000 + conversationId }, { "name", name }, { "avatar", QJsonValue() } };
    const QJsonObject us { { "id", 1 }, { "name", "Alex Morgan" }, { "avatar", QJsonValue() } };
    // Four texts of differing length, used in turn. With senders repeating every three rows, the
    // whole pattern repeats every 12.
    static const QStringList lines { QStringLiteral("Order received."),
        QStringLiteral("Can you confirm the delivery window for the second pallet? The dock closes at five."),
        QStringLiteral("Confirmed, see you Tuesday."),
        QStringLiteral("We also need the updated invoice with the corrected tax line and the purchase order "
                       "number on it, otherwise accounting will send it back again.") };
    QJsonArray thread;
    for (int i = 0; i < count; ++i) {
        // Two inbound messages, then one outbound: rows 0 and 1 come in, row 2 goes out.
        const bool inbound = i % 3 != 2;
        // About three messages an hour, so that a day pill comes every few dozen rows.
        const qint64 minutes = qint64(count - 1 - i) * 20;
        // Rows 0, 25, 50 and so on carry a picture, so a thread of 100 messages has four.
        const QJsonArray attachments = i % 25 == 0
            ? QJsonArray { QStringLiteral("%1/media/thread-%2.jpg").arg(s.baseUrl()).arg(i) }
            : QJsonArray();
        thread.append(message(d, conversationId, minutes, inbound, lines.at(i % lines.size()), attachments,
            inbound ? them : us, inbound ? "delivered" : "read"));
    }
    d.messages.insert(conversationId, thread);
}

// Applies from the next page requested. The size must be at least 1, as the next cursor is read
// from the first message of the page.
void setMessagesPageSize(Standin &s, int size)
{
    messaging(s).pageSize = size;
}

void growConversations(Standin &standin, qint64 userId, int count)
{
    // The user must have at least one line, since the conversations go on the first.
    MessagingData &d = messaging(standin);
    // The first line is the inbox shown first; made the active one too, the caller line that
    // the inbox follows agrees with it.
    const qint64 lineId = d.lines.value(userId).first().toObject().value("id").toInteger();
    d.activeLine.insert(userId, lineId);
    for (int i = 0; i < count; ++i) {
        // Adding i to a seven-digit base gives each conversation its own number: +15552000000,
        // +15552000001 and so on.
        const QString number = QStringLiteral("+1555%1").arg(2000000 + i, 7, 10, QLatin1Char('0'));
        // One message each, 7 minutes older per row: 5, 12, 19 minutes. The new rows therefore run
        // from newest to oldest. Rows 0, 9, 18 and so on have one unread message.
        addConversation(d, lineId, number, number, {}, 5 + i * 7,
            { QStringLiteral("Order %1 is ready").arg(i + 1) }, i % 9 == 0 ? 1 : 0);
    }
}

static StandinRoutes messagingRoutes([](Standin &standin) {
    // Registered with route(), not userRoute(), so the handler gets no user. Files sent earlier
    // are tried first, then the built-in pictures.
    standin.route("GET", "/media/mms/{file}", [](Standin &s, const Request &r) {
        const auto sent = messaging(s).sentMedia.value(r.path);
        if (!sent.second.isEmpty())
            return Reply::bytes(sent.second, sent.first);
        const QString file = r.args.value("file");
        QFile demo(QStringLiteral(":/standin/demo_pictures/") + file);
        // The slash test comes before open(), so a name cannot lead into another resource folder.
        if (file.contains(QLatin1Char('/')) || !demo.open(QIODevice::ReadOnly))
            return Reply::notFound();
        return Reply::bytes(demo.readAll(), "image/png");
    });

    standin.userRoute(
        "GET", "/api/v1/mobile/sms/phone-numbers", [](Standin &s, const Request &, DemoUser &user) {
            return Reply::json(QJsonObject { { "data", *linesOf(s, user) } });
        });

    standin.userRoute(
        "GET", "/api/v1/mobile/me/active-number", [](Standin &s, const Request &, DemoUser &user) {
            return Reply::json(QJsonObject { { "data", linesPayload(s, user) } });
        });
    standin.userRoute(
        "POST", "/api/v1/mobile/me/active-number", [](Standin &s, const Request &r, DemoUser &user) {
            const QJsonValue id = r.json().value("phone_number_id");
            // Numbers in JSON may have fractions. toInteger() gives 0 for 7.5, so the comparison
            // fails and the value is refused instead of being rounded; the string "7" already
            // fails isDouble().
            if (!id.isDouble() || id.toDouble() != double(id.toInteger()))
                return Reply::validation("phone_number_id", "The phone number id field must be an integer.");
            if (!ownsLine(s, user, id.toInteger()))
                return Reply::validation("phone_number_id", "The selected phone number id is invalid.");
            // Stored before linesPayload() runs, so the reply shows the new choice.
            messaging(s).activeLine.insert(user.id, id.toInteger());
            return Reply::json(
                QJsonObject { { "message", "Active number updated" }, { "data", linesPayload(s, user) } });
        });

    standin.userRoute("GET", "/api/v1/mobile/sms/phone-numbers/{id}/conversations",
        [](Standin &s, const Request &r, DemoUser &user) {
            bool ok = false;
            const qint64 lineId = r.args.value("id").toLongLong(&ok);
            if (!ok || !ownsLine(s, user, lineId))
                return Reply::notFound();
            // Rows come in stored order; a new message updates its row but does not move it to the
            // top.
            return Reply::json(QJsonObject { { "data", messaging(s).conversations.value(lineId) } });
        });

    standin.userRoute(
        "POST", "/api/v1/mobile/sms/conversations", [](Standin &s, const Request &r, DemoUser &user) {
            const QJsonObject body = r.json();
            const QString external = body.value("external_number").toString();
            const QJsonValue lineId = body.value("phone_number_id");
            if (external.isEmpty())
                return Reply::validation("external_number", "The external number field is required.");
            // A fraction becomes 0 in toInteger(), an id no seeded line has, so it ends in the
            // same error.
            if (!lineId.isDouble() || !ownsLine(s, user, lineId.toInteger()))
                return Reply::validation("phone_number_id", "The selected phone number id is invalid.");
            auto &d = messaging(s);
            for (const QJsonValue &c : d.conversations.value(lineId.toInteger())) {
                if (c.toObject().value("external_number").toString() == external)
                    return Reply::json(QJsonObject { { "data", c } });
            }
            QJsonObject created { { "id", d.nextConversationId++ }, { "type", "sms" }, { "name", external },
                { "external_number", external }, { "avatar", QJsonValue() }, { "last_message", QJsonValue() },
                { "unread_count", 0 }, { "is_pinned", false }, { "is_muted", false },
                { "last_message_at", QJsonValue() }, { "contact", QJsonValue() } };
            // Goes to the front, unlike the seeded rows, so the new conversation is first in the
            // list.
            d.conversations[lineId.toInteger()].prepend(created);
            d.messages.insert(created.value("id").toInteger(), QJsonArray());
            return Reply::json(QJsonObject { { "data", created } }, 201);
        });

    standin.userRoute("GET", "/api/v1/mobile/sms/conversations/{id}/messages",
        [](Standin &s, const Request &r, DemoUser &user) {
            const auto conversationId = conversationArg(s, r, user);
            if (!conversationId)
                return Reply::notFound();
            const QJsonArray all = messaging(s).messages.value(*conversationId);
            const auto before = r.queryValue("before_id");
            qsizetype end = all.size();
            // Finds the first message whose id is not below before_id; the page ends just before
            // it, so the cursor message is not sent twice. This needs ids in rising order. A
            // before_id that is no number reads as 0 and gives an empty page.
            if (before) {
                end = 0;
                while (
                    end < all.size() && all.at(end).toObject().value("id").toInteger() < before->toLongLong())
                    ++end;
            }
            // For 45 messages and a size of 20, the pages cover indexes 25 to 44, then 5 to 24,
            // then 0 to 4. The signed type lets 5 - 20 go negative before it is raised to 0.
            const qsizetype begin = std::max<qsizetype>(0, end - messaging(s).pageSize);
            QJsonArray page;
            for (qsizetype i = begin; i < end; ++i)
                page.append(all.at(i));
            const bool more = begin > 0;
            return Reply::json(QJsonObject { { "data", page },
                { "pagination",
                    QJsonObject { { "has_more", more },
                        { "next_cursor", more ? page.first().toObject().value("id") : QJsonValue() } } } });
        });

    standin.userRoute("POST", "/api/v1/mobile/sms/conversations/{id}/messages", sendMessage);

    standin.userRoute("POST", "/api/v1/mobile/sms/conversations/{id}/read",
        [](Standin &s, const Request &r, DemoUser &user) {
            const auto conversationId = conversationArg(s, r, user);
            if (!conversationId)
                return Reply::notFound();
            // The line's count goes down by what the conversation had unread.
            const qint64 lineId = *lineOfConversation(s, user, *conversationId);
            qint64 wasUnread = 0;
            updateConversation(s, lineId, *conversationId, [&](QJsonObject &c) {
                // Saved before it is cleared. A second call finds 0 and takes nothing more off the
                // line.
                wasUnread = c.value("unread_count").toInteger();
                c.insert("unread_count", 0);
            });
            QJsonArray &lines = *linesOf(s, user);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QJsonObject l = lines.at(i).toObject();
                if (l.value("id").toInteger() == lineId) {
                    l.insert("unread_messages_count",
                        std::max<qint64>(0, l.value("unread_messages_count").toInteger() - wasUnread));
                    lines.replace(i, l);
                }
            }
            return Reply::json(QJsonObject { { "message", "Conversation marked as read" } });
        });

    // The contact list is the same for each user, so the user argument has no name.
    standin.userRoute("GET", "/api/v1/mobile/sms/contacts", [](Standin &s, const Request &r, DemoUser &) {
        const QString search = r.queryValue("search").value_or(QString()).trimmed();
        // Only the exact text "true" turns the filter on; a missing value or "1" leaves it off.
        const bool favorites = r.queryValue("favorites") == QStringLiteral("true");
        QJsonArray rows;
        for (const QJsonValue &c : messaging(s).contacts) {
            const QJsonObject o = c.toObject();
            if (favorites && !o.value("is_favorite").toBool())
                continue;
            // A contact stays if either its name or its number contains the text: "ha" finds
            // Harbor Labs and Wen Zhao, "2206" finds Wen Zhao. Numbers are matched as stored,
            // without brackets or dashes.
            if (!search.isEmpty() && !o.value("full_name").toString().contains(search, Qt::CaseInsensitive)
                && !o.value("phone_number").toString().contains(search))
                continue;
            rows.append(o);
        }
        // All matches go out as one page; per_page is reported but does not cut the rows.
        return Reply::json(QJsonObject { { "data", rows },
            { "meta",
                QJsonObject { { "current_page", 1 }, { "last_page", 1 }, { "per_page", 50 },
                    { "total", rows.size() } } } });
    });
});

} // namespace olvex::standin

// Visual voicemail: a mailbox per demo user, paged and filtered the way the service pages
// them, read and unread marks, deletion, and each message's audio (Opus, MP3 or WAV made
// with GStreamer and kept small in voicemail_audio/) with its own content type.
#include "large_account.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

namespace {

struct AudioFile {
    const char *resource;
    const char *contentType;
};

// audioOf stores positions in this array, and mailbox() deals the entries out in turn.
const AudioFile s_audio[] = {
    { ":/standin/voicemail_audio/message.opus", "audio/ogg" },
    { ":/standin/voicemail_audio/message.mp3", "audio/mpeg" },
    { ":/standin/voicemail_audio/message.wav", "audio/wav" },
};

struct Caller {
    const char *number; // nullptr: withheld
    const char *name; // nullptr: unknown
    const char *transcription; // nullptr: none
};

// The rows differ on purpose in what is missing: a name, the text of a transcription (empty, which
// is not the same as null), everything at once, or the transcription alone. One transcription
// contains markup, for clients that must show it as plain text.
const Caller s_callers[] = {
    { "+15550142201", "Jordan Blake",
        "Hi, it's Jordan. Can you call me back about the Thursday appointment? Thanks." },
    { "+15550142203", nullptr, "This is a message for the front desk, please return my call when you can." },
    { "+15550142202", "Priya Raman", "" },
    { nullptr, nullptr, nullptr },
    { "+15550142204", "Harbor Labs",
        "Your lab results are ready. <b>Please</b> call us at your convenience." },
    { "+15550142206", "Dr. Wen Zhao", nullptr },
};

// The six decimals and the Z are literal characters of the format, so the fraction is zero
// whatever the time, and toUTC() is what makes the Z true.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString("yyyy-MM-ddTHH:mm:ss.000000Z");
}

// Keeps null and empty apart: nullptr becomes JSON null and "" stays an empty string.
QJsonValue orNull(const char *text)
{
    return text ? QJsonValue(QString::fromUtf8(text)) : QJsonValue();
}

} // namespace

// Per stand-in: the mailbox of each demo user (newest first) and the audio of each message.
struct VoicemailData {
    // The array order is the order in which the list route pages, so whatever fills a box has to
    // put the newest message first.
    QHash<qint64, QJsonArray> boxes;
    QHash<qint64, int> audioOf; // voicemail id -> index into s_audio
};

namespace {

// Builds `count` messages from the newest to the oldest and records the audio of each in `data`.
// Everything but the times follows from the index, so tests can count on the same ids, callers and
// read marks in each run.
QJsonArray mailbox(VoicemailData &data, qint64 firstId, int count)
{
    QJsonArray box;
    QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-420);
    for (int i = 0; i < count; ++i) {
        const Caller &c = s_callers[i % std::size(s_callers)];
        // Ids fall as the messages get older: with firstId 700 and count 26 the first row is 725
        // and the last is 700.
        const qint64 id = firstId + count - 1 - i;
        data.audioOf.insert(id, i % int(std::size(s_audio)));
        // The duration follows the same cycle of three as the audio, so 3 goes with the first
        // audio file and 2 with the others. Read marks go in fours, two unread and then two read,
        // which makes 14 of 26 messages unread.
        box.append(QJsonObject {
            { "id", id },
            { "caller_number", orNull(c.number) },
            { "caller_name", orNull(c.name) },
            { "duration", i % 3 == 0 ? 3 : 2 },
            { "is_read", i % 4 >= 2 },
            { "transcription", orNull(c.transcription) },
            { "created_at", isoUtc(at) },
        });
        // Each message is at least 2400 seconds older than the one before, which keeps the box
        // sorted. The gaps are uneven but repeatable: 2400 seconds after the first message, 10319
        // after the second.
        at = at.addSecs(-(2400 + (i * 7919) % 90000));
    }
    return box;
}

qsizetype indexOf(const QJsonArray &box, qint64 id)
{
    for (qsizetype i = 0; i < box.size(); ++i)
        if (box.at(i).toObject().value("id").toInteger() == id)
            return i;
    return -1;
}

// Serves both mark routes. Setting a mark that is already set succeeds too.
Reply setRead(Standin &s, const Request &r, DemoUser &user, bool read)
{
    QJsonArray &box = s.data<VoicemailData>().boxes[user.id];
    // An id that is not a number converts to 0, which no mailbox here contains, so it ends in the
    // 404 as well.
    const qsizetype i = indexOf(box, r.args.value("id").toLongLong());
    if (i < 0)
        return Reply::error(404, QStringLiteral("Voicemail not found"));
    // at() gives a copy, so the changed object has to be put back with replace().
    QJsonObject v = box.at(i).toObject();
    v.insert("is_read", read);
    box.replace(i, v);
    return Reply::json(
        QJsonObject { { "message", read ? "Voicemail marked as read" : "Voicemail marked as unread" } });
}

} // namespace

// Replaces the user's whole mailbox. The new ids start at 100000, well above those of the
// mailboxes set up below.
void growVoicemails(Standin &standin, qint64 userId, int count)
{
    auto &data = standin.data<VoicemailData>();
    data.boxes.insert(userId, mailbox(data, 100000, count));
}

static StandinRoutes voicemailRoutes([](Standin &standin) {
    auto &data = standin.data<VoicemailData>();
    // 26 messages need a second page at the default page size of 20, while the 3 of user 2 fit on
    // one.
    data.boxes.insert(1, mailbox(data, 700, 26));
    data.boxes.insert(2, mailbox(data, 900, 3));

    standin.userRoute("GET", "/api/v1/mobile/voicemails", [](Standin &s, const Request &r, DemoUser &user) {
        const QJsonArray box = s.data<VoicemailData>().boxes.value(user.id);
        const bool unreadOnly = r.queryValue("status").value_or("all") == u"unread";
        QJsonArray matching;
        // Counts the unread messages of the whole box, whatever the filter or page, whereas
        // `total` counts only what matched.
        qint64 unread = 0;
        for (const QJsonValue &v : box) {
            const bool isUnread = !v.toObject().value("is_read").toBool();
            unread += isUnread;
            if (!unreadOnly || isUnread)
                matching.append(v);
        }
        // Pages count from 1. Zero, a negative number or text that is no number all give page 1.
        const qint64 page = std::max<qint64>(1, r.queryValue("page").value_or("1").toLongLong());
        const qint64 perPage
            = std::clamp<qint64>(r.queryValue("per_page").value_or("20").toLongLong(), 1, 100);
        const qint64 total = matching.size();
        // Rounds up: 26 messages at 20 per page give (26 + 19) / 20 = 2. An empty result still has
        // one page.
        const qint64 lastPage = std::max<qint64>(1, (total + perPage - 1) / perPage);
        QJsonArray rows;
        // Page 2 of those 26 runs from index 20 up to 26, which is 6 rows. A page past the last
        // starts beyond the total and gives an empty list, not an error.
        for (qint64 i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
            rows.append(matching.at(i));
        return Reply::json(QJsonObject { { "data", rows },
            { "meta",
                QJsonObject { { "current_page", page }, { "per_page", perPage }, { "last_page", lastPage },
                    { "total", total }, { "unread_count", unread } } } });
    });

    standin.userRoute(
        "DELETE", "/api/v1/mobile/voicemails/{id}", [](Standin &s, const Request &r, DemoUser &user) {
            // A reference, so the removal changes the stored box. The entry in audioOf stays
            // behind, but the audio route looks in the box first and answers 404 for a deleted
            // message.
            QJsonArray &box = s.data<VoicemailData>().boxes[user.id];
            const qsizetype i = indexOf(box, r.args.value("id").toLongLong());
            if (i < 0)
                return Reply::error(404, QStringLiteral("Voicemail not found"));
            box.removeAt(i);
            return Reply::json(QJsonObject { { "message", "Voicemail deleted" } });
        });

    standin.userRoute("PUT", "/api/v1/mobile/voicemails/{id}/read",
        [](Standin &s, const Request &r, DemoUser &user) { return setRead(s, r, user, true); });
    standin.userRoute("PUT", "/api/v1/mobile/voicemails/{id}/unread",
        [](Standin &s, const Request &r, DemoUser &user) { return setRead(s, r, user, false); });

    standin.userRoute(
        "GET", "/api/v1/mobile/voicemails/{id}/audio", [](Standin &s, const Request &r, DemoUser &user) {
            const VoicemailData &d = s.data<VoicemailData>();
            const qint64 id = r.args.value("id").toLongLong();
            // This check has to come before audioOf, which is shared by all users and gives 0, the
            // first audio file, for an id it does not know.
            if (indexOf(d.boxes.value(user.id), id) < 0)
                return Reply::error(404, QStringLiteral("Voicemail not found"));
            const AudioFile &audio = s_audio[d.audioOf.value(id)];
            QFile file(QString::fromLatin1(audio.resource));
            if (!file.open(QIODevice::ReadOnly))
                return Reply::error(500, QStringLiteral("Audio unavailable"));
            return Reply::bytes(file.readAll(), audio.contentType);
        });
});

} // namespace olvex::standin

// Contacts: each user's address book (a few hundred personal and shared entries, some
// starred), its search, quick access, create/update/delete, the favourite toggle, and the
// company's team directory with every presence status.
#include "large_account.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace olvex::standin {

namespace {

// Keeps an address book per user in memory and serves it over the contact routes, next to a fixed
// team list for the presence route. bookOf builds a user's book and recent list on first use, and
// the contact routes reach the book through it, so changes last as long as the Standin's
// ContactsData. Create and update pass the body through refuse, then applyFields, which ends by
// rebuilding the derived names that the search reads. Recent contacts are stored as ids and looked
// up in the book when quick access is asked for.
struct ContactsData {
    QHash<qint64, QJsonArray> books; // by user id, in the order listed
    QHash<qint64, QList<qint64>> recent; // by user id: contact ids, most recent first
    QJsonArray team;
    qint64 nextId = 5000;
};

// More than the largest page the list route gives (200), so one answer cannot hold a whole
// untouched book: at 15 per page it reports 22 pages.
constexpr int contactsPerUser = 320;

const char *const firstNames[] = { "Ann", "Ben", "Carla", "Dev", "Elena", "Farid", "Grace", "Hugo", "Ines",
    "Jon", "Kira", "Luis", "Mei", "Noah", "Olga", "Priya", "Quinn", "Rosa", "Sven", "Tara" };
const char *const lastNames[] = { "Abbott", "Baker", "Chen", "Diaz", "Evans", "Fischer", "Garcia", "Hughes",
    "Ito", "Jensen", "Khan", "Lopez", "Moreau", "Novak", "Okafor", "Patel" };
const char *const companies[] = { "Bayview Labs", "Cedar Supply", "North Pier Law", "Summit Imaging" };
const char *const titles[] = { "Office Manager", "Dentist", "Buyer", "Paralegal" };

// The Z and the zero fraction are fixed text, so the time has to be converted to UTC first;
// milliseconds are dropped.
QString isoUtc(const QDateTime &t)
{
    return t.toUTC().toString("yyyy-MM-ddTHH:mm:ss.000000Z");
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// Fills the server-made names from the editable fields.
void deriveNames(QJsonObject &c)
{
    const QString first = c.value("first_name").toString();
    const QString last = c.value("last_name").toString();
    // A null last name reads as empty text, so the full name gets no trailing space and the
    // initials have one letter: "Farid" alone gives "F".
    const QString full = last.isEmpty() ? first : first + ' ' + last;
    c["full_name"] = full;
    c["display_name"] = full;
    c["initials"] = (first.left(1) + last.left(1)).toUpper();
}

// Everything follows from n, so the same arguments give the same contact on each run. The
// remainders spread the optional fields: in the first 320 entries, n % 17 == 0 stars 19 of them.
QJsonObject demoContact(qint64 id, qint64 userId, int n)
{
    const bool shared = n % 3 == 0;
    const QString first = QString::fromLatin1(firstNames[n % std::size(firstNames)]);
    // Dividing by 2 moves last names at another pace than first names, so a repeated first name
    // gets a new partner: n = 0 is Ann Abbott and n = 20 is Ann Khan. Entries 5, 16, 27 and so on
    // have no last name.
    const QString last
        = n % 11 == 5 ? QString() : QString::fromLatin1(lastNames[(n / 2) % std::size(lastNames)]);
    // Stepping by 37 gives the entries different numbers; n = 2 becomes +15552000074.
    const QString phone = QStringLiteral("+1555%1").arg(2000000 + n * 37, 7, 10, QLatin1Char('0'));
    const QDateTime created = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(3600LL * n);
    QJsonObject c { { "id", id }, { "type", shared ? "shared" : "personal" }, { "first_name", first },
        { "last_name", textOrNull(last) },
        { "company", n % 4 == 1 ? QJsonValue(companies[n % 4]) : QJsonValue() },
        { "title", n % 8 == 1 ? QJsonValue(titles[n % 4]) : QJsonValue() }, { "phone_number", phone },
        { "mobile_number",
            n % 5 == 0 ? QJsonValue(QStringLiteral("+1555%1").arg(7000000 + n, 7, 10, QLatin1Char('0')))
                       : QJsonValue() },
        { "email",
            n % 2 == 0 ? QJsonValue(QStringLiteral("%1.%2@example.test").arg(first.toLower()).arg(n))
                       : QJsonValue() },
        { "address",
            n % 6 == 0 ? QJsonValue(QStringLiteral("%1 Harbor Street, Portland, OR").arg(100 + n))
                       : QJsonValue() },
        { "notes", n % 9 == 0 ? QJsonValue(QStringLiteral("Prefers calls after 2 pm.")) : QJsonValue() },
        { "photo_url", QJsonValue() }, { "is_favorite", n % 17 == 0 }, { "custom_fields", QJsonValue() },
        { "user_id", shared ? QJsonValue() : QJsonValue(userId) }, { "created_by", userId },
        { "tenant_id", 10 }, { "created_at", isoUtc(created) }, { "updated_at", isoUtc(created) } };
    deriveNames(c);
    return c;
}

// A nullptr argument becomes a JSON null; without a status the whole presence object is null, not
// just its status.
QJsonObject member(
    qint64 id, const QJsonValue &name, const char *email, const char *extension, const char *status)
{
    return { { "id", id }, { "name", name }, { "email", email ? QJsonValue(email) : QJsonValue() },
        { "extension", extension ? QJsonValue(extension) : QJsonValue() },
        { "presence",
            status ? QJsonValue(QJsonObject { { "status", status }, { "message", QJsonValue() } })
                   : QJsonValue() } };
}

// Holds the awkward cases on purpose of display and counting: a lower-case name, members without
// email or extension, and a last one with neither name nor presence.
QJsonArray demoTeam()
{
    return { member(1, "Alex Morgan", "alex.morgan@olvex.test", "101", "available"),
        member(2, "Sam Lee", "sam.lee@olvex.test", "102", "busy"),
        member(3, "Jordan Kim", "jordan.kim@olvex.test", "103", "away"),
        member(4, "Riley Fox", "riley.fox@olvex.test", "104", "dnd"),
        member(5, "Morgan Blake", "morgan.blake@olvex.test", "105", "on_call"),
        member(6, "Casey Ortiz", nullptr, "106", "offline"),
        member(7, "dana whitfield", "dana.whitfield@olvex.test", "107", "available"),
        member(8, "Front Desk", nullptr, nullptr, "available"),
        member(9, QJsonValue(), nullptr, "109", nullptr) };
}

// Returns a reference into the hash, so edits through it change the stored book. In Qt 6 an
// insertion can move the hash's entries, so don't hold the reference while another user's book is
// being built.
QJsonArray &bookOf(Standin &s, qint64 userId)
{
    ContactsData &d = s.data<ContactsData>();
    if (!d.books.contains(userId)) {
        QJsonArray book;
        // User 1 gets ids 1001 to 1320 and user 2 gets 2001 to 2320.
        for (int n = 0; n < contactsPerUser; ++n)
            book.append(demoContact(userId * 1000 + n + 1, userId, n));
        d.books.insert(userId, book);
        // These ids belong to the entries n = 2, 7 and 0 above. They are set together with the
        // book, so call bookOf before touching a user's recent list, or this insert replaces it.
        d.recent.insert(userId, { userId * 1000 + 3, userId * 1000 + 8, userId * 1000 + 1 });
    }
    return d.books[userId];
}

// Takes the id as text because it comes from the path. Text that is not a number leaves ok false,
// the loop is skipped and the result is -1, as for an unknown id.
qsizetype indexOf(const QJsonArray &book, const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    for (qsizetype i = 0; ok && i < book.size(); ++i)
        if (book[i].toObject().value("id").toInteger() == id)
            return i;
    return -1;
}

// Null fields read as empty text and so don't match a non-empty search. Empty search text is
// handled by the list route before it calls this.
bool matches(const QJsonObject &c, const QString &search)
{
    for (const char *key : { "full_name", "company", "phone_number", "email" })
        if (c.value(key).toString().contains(search, Qt::CaseInsensitive))
            return true;
    return false;
}

// The editable fields of a request body, or the validation answer that refuses it.
std::optional<Reply> refuse(const QJsonObject &body)
{
    // A missing, non-string or blank value reads as empty and is refused. The message shows the
    // key with spaces, as in "The phone number field is required."
    for (const char *key : { "first_name", "phone_number" })
        if (body.value(key).toString().trimmed().isEmpty())
            return Reply::validation(
                key, QStringLiteral("The %1 field is required.").arg(QString(key).replace('_', ' ')));
    const QJsonValue type = body.value("type");
    // An explicit null passes: create then falls back to "personal", and update keeps the stored
    // type because applyFields copies strings only.
    if (!type.isNull() && type.toString() != u"personal" && type.toString() != u"shared")
        return Reply::validation("type", QStringLiteral("The selected type is invalid."));
    return std::nullopt;
}

// Replaces the editable fields as a set: a key absent from the body becomes null instead of
// keeping its old value, so an update has to send the full contact.
void applyFields(QJsonObject &c, const QJsonObject &body)
{
    for (const char *key : { "first_name", "last_name", "company", "title", "phone_number", "mobile_number",
             "email", "address", "notes", "is_favorite" })
        c[key] = body.value(key).isUndefined() ? QJsonValue() : body.value(key);
    if (body.value("type").isString())
        c["type"] = body.value("type");
    // Turns the value copied by the loop into a real boolean; absent or null becomes false, so an
    // update without it removes the star.
    c["is_favorite"] = body.value("is_favorite").toBool();
    c["updated_at"] = isoUtc(QDateTime::currentDateTimeUtc());
    deriveNames(c);
}

// Follows the order of ids, not of the book, and skips ids no longer there. Deleting a contact can
// therefore leave its id in the recent list.
QJsonArray contactsWith(const QJsonArray &book, const QList<qint64> &ids)
{
    QJsonArray out;
    for (qint64 id : ids) {
        const qsizetype i = indexOf(book, QString::number(id));
        if (i >= 0)
            out.append(book[i]);
    }
    return out;
}

} // namespace

void growContacts(Standin &s, qint64 userId, int count)
{
    QJsonArray &book = bookOf(s, userId);
    ContactsData &d = s.data<ContactsData>();
    // Starts at the present size, so the generated pattern carries on where it stopped, and a
    // count at or below that size adds nothing. New ids come from the counter shared with created
    // contacts.
    for (int n = int(book.size()); n < count; ++n)
        book.append(demoContact(d.nextId++, userId, n));
}

static StandinRoutes contactsRoutes([](Standin &s) {
    s.data<ContactsData>().team = demoTeam();

    s.userRoute("GET", "/api/v1/mobile/contacts", [](Standin &s, const Request &r, DemoUser &user) {
        const QString search = r.queryValue("search").value_or(QString());
        const int perPage = std::clamp(r.queryValue("per_page").value_or("15").toInt(), 1, 200);
        QJsonArray found;
        for (const QJsonValue &c : bookOf(s, user.id))
            if (search.isEmpty() || matches(c.toObject(), search))
                found.append(c);
        QJsonArray page;
        for (qsizetype i = 0; i < std::min<qsizetype>(perPage, found.size()); ++i)
            page.append(found[i]);
        // total and last_page count all matches, not just the rows sent, and a search without
        // matches still reports one page.
        return Reply::json(QJsonObject { { "data", page }, { "current_page", 1 },
            { "last_page", std::max<qsizetype>(1, (found.size() + perPage - 1) / perPage) },
            { "per_page", perPage }, { "total", found.size() } });
    });

    // Later routes match first: the fixed path goes after the one with an id.
    s.userRoute("GET", "/api/v1/mobile/contacts/{id}", [](Standin &s, const Request &r, DemoUser &user) {
        const QJsonArray &book = bookOf(s, user.id);
        const qsizetype i = indexOf(book, r.args.value("id"));
        return i < 0 ? Reply::error(404, "Contact not found.")
                     : Reply::json(QJsonObject { { "data", book[i] } });
    });

    s.userRoute(
        "GET", "/api/v1/mobile/contacts/quick-access", [](Standin &s, const Request &, DemoUser &user) {
            const QJsonArray &book = bookOf(s, user.id);
            QJsonArray favorites;
            for (const QJsonValue &c : book)
                if (c.toObject().value("is_favorite").toBool())
                    favorites.append(c);
            // Relies on the bookOf call above having filled the recent list. In an untouched book
            // for user 1 it holds 1003, 1008 and 1001, and "frequent" is the first two.
            const QList<qint64> &recent = s.data<ContactsData>().recent[user.id];
            return Reply::json(
                QJsonObject { { "favorites", favorites }, { "recent", contactsWith(book, recent) },
                    { "frequent", contactsWith(book, recent.mid(0, 2)) } });
        });

    s.userRoute("POST", "/api/v1/mobile/contacts", [](Standin &s, const Request &r, DemoUser &user) {
        const QJsonObject body = r.json();
        // Checked before an id is taken or the book is changed, so a refused request leaves no
        // trace.
        if (auto refused = refuse(body))
            return *refused;
        ContactsData &d = s.data<ContactsData>();
        QJsonArray &book = bookOf(s, user.id);
        const QString now = isoUtc(QDateTime::currentDateTimeUtc());
        // Sets the members a client does not edit; applyFields adds the rest, including updated_at
        // and the names.
        QJsonObject c { { "id", d.nextId++ }, { "type", body.value("type").toString("personal") },
            { "photo_url", QJsonValue() }, { "custom_fields", QJsonValue() }, { "user_id", user.id },
            { "created_by", user.id }, { "tenant_id", 10 }, { "created_at", now } };
        applyFields(c, body);
        // New contacts go to the front of both the book and the recent list, so they show on the
        // first page and in quick access.
        book.prepend(c);
        d.recent[user.id].prepend(c.value("id").toInteger());
        return Reply::json(QJsonObject { { "message", "Contact created." }, { "data", c } }, 201);
    });

    s.userRoute("PUT", "/api/v1/mobile/contacts/{id}", [](Standin &s, const Request &r, DemoUser &user) {
        QJsonArray &book = bookOf(s, user.id);
        const qsizetype i = indexOf(book, r.args.value("id"));
        if (i < 0)
            return Reply::error(404, "Contact not found.");
        const QJsonObject body = r.json();
        if (auto refused = refuse(body))
            return *refused;
        // toObject() gives a copy, so the changed contact has to be written back into the array.
        QJsonObject c = book[i].toObject();
        applyFields(c, body);
        book[i] = c;
        return Reply::json(QJsonObject { { "message", "Contact updated." }, { "data", c } });
    });

    s.userRoute("DELETE", "/api/v1/mobile/contacts/{id}", [](Standin &s, const Request &r, DemoUser &user) {
        QJsonArray &book = bookOf(s, user.id);
        const qsizetype i = indexOf(book, r.args.value("id"));
        if (i < 0)
            return Reply::error(404, "Contact not found.");
        book.removeAt(i);
        return Reply::json(QJsonObject { { "message", "Contact deleted." } });
    });

    s.userRoute(
        "POST", "/api/v1/mobile/contacts/{id}/favorite", [](Standin &s, const Request &r, DemoUser &user) {
            QJsonArray &book = bookOf(s, user.id);
            const qsizetype i = indexOf(book, r.args.value("id"));
            if (i < 0)
                return Reply::error(404, "Contact not found.");
            QJsonObject c = book[i].toObject();
            // Flips the stored flag without reading the body, so sending the request twice
            // restores the old state. updated_at stays as it was.
            c["is_favorite"] = !c.value("is_favorite").toBool();
            book[i] = c;
            return Reply::json(QJsonObject { { "message", "Favorite updated." },
                { "data",
                    QJsonObject { { "id", c.value("id") }, { "is_favorite", c.value("is_favorite") } } } });
        });

    s.userRoute("GET", "/api/v1/mobile/presence/team", [](Standin &s, const Request &, DemoUser &) {
        const QJsonArray &team = s.data<ContactsData>().team;
        // Busy, away, dnd and on_call count as online. A null presence reads as empty text and
        // does not, so the demo team gives 7 of 9.
        const auto online = std::count_if(team.begin(), team.end(), [](const QJsonValue &m) {
            const QString status = m.toObject().value("presence").toObject().value("status").toString();
            return !status.isEmpty() && status != u"offline";
        });
        return Reply::json(QJsonObject {
            { "users", team }, { "total_users", team.size() }, { "online_count", qint64(online) } });
    });
});

} // namespace olvex::standin

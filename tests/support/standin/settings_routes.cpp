// The signed-in user's own account: preferences, presence and Do Not Disturb, signed-in
// sessions, password, profile and photo (served back under /storage/avatars/); the public legal
// texts; and the push unregistration of a device.
#include "presence.h"
#include "standin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

namespace {

struct AccountData {
    QHash<qint64, QJsonObject> preferences;
    QHash<qint64, QJsonArray> sessions;
    QStringList unregisteredDevices;
    // Counts the uploads of all users together; the number goes into the file path, so no two
    // uploads share one.
    int avatarUploads = 0;
    QHash<QString, std::pair<QByteArray, QByteArray>> avatars; // path -> (content type, bytes)
};

QJsonObject legalText(const char *title, const QJsonArray &sections)
{
    return { { "title", title }, { "updated_at", "2024-05-01" }, { "sections", sections } };
}

QJsonObject termsOfService()
{
    return legalText("Terms of Service",
        { QJsonObject { { "title", "1. Scope" },
              { "content",
                  "These terms apply to the Olvex desktop phone and the hosted service behind it." } },
            QJsonObject { { "title", "2. Your account" },
                { "content", "Keep your password to yourself; sign out of devices you no longer use." } } });
}

QJsonObject privacyPolicy()
{
    return legalText("Privacy Policy",
        { QJsonObject { { "title", "1. What we keep" },
              { "content",
                  "Your profile, your company's contacts, call records, voicemail and messages of your "
                  "lines." } },
            QJsonObject { { "title", "2. Who sees it" },
                { "content", "Your company's administrators and you; nobody else, and nothing is sold." } },
            QJsonObject { { "title", "3. How long" },
                { "content",
                    "Call records and messages for as long as your company keeps its account." } } });
}

QJsonObject defaultPreferences()
{
    return { { "notifications",
                 QJsonObject { { "push", true }, { "sound", true }, { "vibration", true }, { "email", false },
                     { "sms", true } } },
        { "ringtone", "default" }, { "auto_answer", false }, { "theme", "system" }, { "language", "en" } };
}

// Three cases for a client to show: the session in use, another device, and one whose name and
// last use are null. Every user starts with the same ids 31 to 33, so an id means something only
// together with its user.
QJsonArray defaultSessions()
{
    return { QJsonObject { { "id", 31 }, { "name", "Olvex Desktop on Linux" },
                 { "last_used_at", "2024-06-03T08:12:00.000000Z" },
                 { "created_at", "2024-05-20T10:00:00.000000Z" }, { "is_current", true } },
        QJsonObject { { "id", 32 }, { "name", "iPhone 15" },
            { "last_used_at", "2024-06-02T18:40:00.000000Z" },
            { "created_at", "2024-04-11T09:30:00.000000Z" }, { "is_current", false } },
        QJsonObject { { "id", 33 }, { "name", QJsonValue() }, { "last_used_at", QJsonValue() },
            { "created_at", "2024-01-09T16:05:00.000000Z" }, { "is_current", false } } };
}

// Returns a reference into the hash, so a caller's change is stored at once. Do not hold it while
// another user's entry may be added, since a growing QHash moves its values.
QJsonObject &preferencesOf(Standin &s, const DemoUser &user)
{
    auto &all = s.data<AccountData>().preferences;
    if (!all.contains(user.id))
        all.insert(user.id, defaultPreferences());
    return all[user.id];
}

// Seeds on a missing entry, not on a short list, so revoked sessions do not come back.
QJsonArray &sessionsOf(Standin &s, const DemoUser &user)
{
    auto &all = s.data<AccountData>().sessions;
    if (!all.contains(user.id))
        all.insert(user.id, defaultSessions());
    return all[user.id];
}

// The service merges a partial object one level into "notifications".
void mergePreferences(QJsonObject &stored, const QJsonObject &partial)
{
    // With {"notifications": {"push": false}, "theme": "dark"} only push changes inside
    // notifications, sound and the rest stay, and theme is replaced. Keys not stored before are
    // added.
    for (auto it = partial.begin(); it != partial.end(); ++it) {
        // A notifications value that is not an object, such as null, takes the other branch and
        // replaces the stored one whole.
        if (it.key() == QLatin1String("notifications") && it->isObject()) {
            // toObject() gives a copy, so the merged result has to be put back after the loop.
            QJsonObject notifications = stored.value("notifications").toObject();
            const QJsonObject changes = it->toObject();
            for (auto c = changes.begin(); c != changes.end(); ++c)
                notifications.insert(c.key(), c.value());
            stored.insert("notifications", notifications);
        } else {
            stored.insert(it.key(), it.value());
        }
    }
}

Reply presenceReply(Standin &s, const DemoUser &user)
{
    return Reply::json(QJsonObject {
        { "status", s.data<Presence>().doNotDisturb.contains(user.id) ? "dnd" : "available" } });
}

Reply setDoNotDisturb(Standin &s, const DemoUser &user, bool on)
{
    Presence &presence = s.data<Presence>();
    // Compared before the set is touched: with the user already in the set and on true, this is
    // false and the callback stays silent.
    const bool changed = presence.doNotDisturb.contains(user.id) != on;
    if (on)
        presence.doNotDisturb.insert(user.id);
    else
        presence.doNotDisturb.remove(user.id);
    // The set is updated first, so a callback that reads it sees the new state. The callback is
    // optional, and calling an empty std::function would throw.
    if (changed && presence.changed)
        presence.changed(user.id, on);
    return presenceReply(s, user);
}

} // namespace

static StandinRoutes settingsRoutes([](Standin &standin) {
    standin.userRoute(
        "GET", "/api/v1/mobile/me/preferences", [](Standin &s, const Request &, DemoUser &user) {
            return Reply::json(QJsonObject { { "data", preferencesOf(s, user) } });
        });
    standin.userRoute(
        "PATCH", "/api/v1/mobile/me/preferences", [](Standin &s, const Request &r, DemoUser &user) {
            QJsonObject &stored = preferencesOf(s, user);
            mergePreferences(stored, r.json());
            return Reply::json(QJsonObject { { "message", "Preferences updated" }, { "data", stored } });
        });

    standin.userRoute("GET", "/api/v1/mobile/me/presence",
        [](Standin &s, const Request &, DemoUser &user) { return presenceReply(s, user); });
    standin.userRoute("POST", "/api/v1/mobile/me/presence/dnd",
        [](Standin &s, const Request &, DemoUser &user) { return setDoNotDisturb(s, user, true); });
    standin.userRoute("DELETE", "/api/v1/mobile/me/presence/dnd",
        [](Standin &s, const Request &, DemoUser &user) { return setDoNotDisturb(s, user, false); });

    standin.userRoute(
        "GET", "/api/v1/mobile/me/profile/sessions", [](Standin &s, const Request &, DemoUser &user) {
            // The session that asks is in use at this moment.
            QJsonArray &sessions = sessionsOf(s, user);
            for (qsizetype i = 0; i < sessions.size(); ++i) {
                // A copy of the element, which is why replace() has to write it back.
                QJsonObject session = sessions.at(i).toObject();
                if (session.value("is_current").toBool()) {
                    // The six zeros, the T and the Z are literal text, giving the same shape as
                    // the seeded times.
                    session.insert("last_used_at",
                        QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss.000000Z"));
                    sessions.replace(i, session);
                }
            }
            return Reply::json(
                QJsonObject { { "data", QJsonObject { { "sessions", sessionsOf(s, user) } } } });
        });
    standin.userRoute("DELETE", "/api/v1/mobile/me/profile/sessions/{id}",
        [](Standin &s, const Request &r, DemoUser &user) {
            QJsonArray &sessions = sessionsOf(s, user);
            bool isNumber = false;
            // toLongLong() gives 0 for text that is not a number; the flag then keeps the loop
            // from running, and the answer is not found.
            const qint64 id = r.args.value("id").toLongLong(&isNumber);
            for (qsizetype i = 0; isNumber && i < sessions.size(); ++i) {
                if (sessions.at(i).toObject().value("id").toInteger() == id) {
                    // For a fresh user, id 31 is refused here, 32 is removed, and a second DELETE
                    // of 32 finds nothing.
                    if (sessions.at(i).toObject().value("is_current").toBool())
                        return Reply::error(422, "The current session cannot be revoked.");
                    sessions.removeAt(i);
                    return Reply::json(QJsonObject { { "message", "Session revoked" } });
                }
            }
            return Reply::notFound();
        });

    standin.userRoute(
        "PUT", "/api/v1/mobile/me/profile/password", [](Standin &, const Request &r, DemoUser &user) {
            const QJsonObject body = r.json();
            // The checks run in this order and the first failure decides the reply; the password
            // is changed only after all three pass.
            if (body.value("current_password").toString() != user.password)
                return Reply::validation("current_password", "The current password is incorrect.");
            const QString password = body.value("password").toString();
            if (password.size() < 8)
                return Reply::validation("password", "The password must be at least 8 characters.");
            if (password != body.value("password_confirmation").toString())
                return Reply::validation("password", "The password confirmation does not match.");
            // Sessions are left alone, so tokens issued before the change keep working.
            user.password = password;
            return Reply::json(QJsonObject { { "message", "Password updated" } });
        });

    standin.userRoute("PUT", "/api/v1/mobile/me/profile", [](Standin &, const Request &r, DemoUser &user) {
        const QJsonObject body = r.json();
        // All four fields are checked before one is written, so a refused request leaves the
        // profile as it was. A missing key is not a string either and is refused too.
        for (const char *key : { "first_name", "last_name", "phone", "email" }) {
            if (!body.value(key).isString())
                return Reply::validation(key, QStringLiteral("The %1 field must be a string.").arg(key));
        }
        // Only the first name has to be filled; the other three may be empty strings.
        if (body.value("first_name").toString().isEmpty())
            return Reply::validation("first_name", "The first name field is required.");
        // Just these keys are copied: avatar_url survives the update, and other keys in the body
        // are ignored.
        for (const char *key : { "first_name", "last_name", "phone", "email" })
            user.profile.insert(key, body.value(key));
        return Reply::json(QJsonObject { { "message", "Profile updated" }, { "data", user.profile } });
    });

    standin.userRoute(
        "POST", "/api/v1/mobile/me/profile/avatar", [](Standin &s, const Request &r, DemoUser &user) {
            for (const FormPart &part : r.formParts()) {
                if (part.name == QLatin1String("avatar") && !part.fileName.isEmpty()
                    && !part.data.isEmpty()) {
                    AccountData &account = s.data<AccountData>();
                    // Example: user 1 uploads first and gets /storage/avatars/1-1.img; user 2 is
                    // next and gets 2-2.img. A new path for each upload keeps a client from
                    // showing an old picture it cached by URL.
                    const int n = ++account.avatarUploads;
                    const QString path = QStringLiteral("/storage/avatars/%1-%2.img").arg(user.id).arg(n);
                    account.avatars.insert(path, { part.contentType, part.data });
                    user.profile.insert("avatar_url", path);
                    return Reply::json(
                        QJsonObject { { "message", "Avatar updated" }, { "data", user.profile } });
                }
            }
            return Reply::validation("avatar", "The avatar field is required.");
        });

    standin.route("GET", "/storage/avatars/{file}", [](Standin &s, const Request &r) {
        // value() gives an empty pair for an unknown path. Uploads without data are not stored, so
        // empty bytes can only mean not found.
        const auto avatar = s.data<AccountData>().avatars.value(r.path);
        return avatar.second.isEmpty() ? Reply::notFound() : Reply::bytes(avatar.second, avatar.first);
    });
    standin.route("GET", "/api/public/legal/terms",
        [](Standin &, const Request &) { return Reply::json(termsOfService()); });
    standin.route("GET", "/api/public/legal/privacy",
        [](Standin &, const Request &) { return Reply::json(privacyPolicy()); });

    standin.userRoute(
        "POST", "/api/v1/mobile/devices/unregister", [](Standin &s, const Request &r, DemoUser &) {
            // A missing device_id, or one that is not a string, reads as empty here and is
            // refused.
            const QString deviceId = r.json().value("device_id").toString();
            if (deviceId.isEmpty())
                return Reply::validation("device_id", "The device id field is required.");
            s.data<AccountData>().unregisteredDevices.append(deviceId);
            return Reply::json(QJsonObject { { "message", "Device unregistered" } });
        });
});

} // namespace olvex::standin

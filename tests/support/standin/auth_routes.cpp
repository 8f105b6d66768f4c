// Sign-in, the current user, sign-out and the password-reset flow.
#include "standin.h"

#include <QJsonArray>
#include <QJsonObject>

namespace olvex::standin {

namespace {

// State shared by the password-reset handlers, reached through data<AuthData>() on the Standin.
struct AuthData {
    QHash<QString, QString> resetTokens; // token -> e-mail
    // Number of the last token issued. It is raised before use, so the first token is "reset-1".
    int issued = 0;
};

// Ties the user added below to the branch in login that answers without a session; both must use
// this id.
constexpr qint64 secondFactorUserId = 3;

// The short form of a profile that login returns. The presence status is fixed and not read from
// the profile.
QJsonObject loginUser(const QJsonObject &p)
{
    return { { "id", p.value("id") }, { "first_name", p.value("first_name") },
        { "last_name", p.value("last_name") }, { "email", p.value("email") }, { "role", p.value("role") },
        { "presence_status", "available" } };
}

QJsonValue loginTenant(const QJsonObject &p)
{
    // A user without a tenant gets an explicit null, so the key is still present in the login
    // answer.
    if (!p.value("tenant").isObject())
        return QJsonValue();
    const QJsonObject t = p.value("tenant").toObject();
    return QJsonObject { { "id", t.value("id") }, { "name", t.value("name") },
        { "domain", t.value("domain") } };
}

QJsonValue loginExtension(const QJsonObject &p)
{
    // Null when there is none, as for the tenant; otherwise four fields of the stored extension.
    if (!p.value("extension").isObject())
        return QJsonValue();
    const QJsonObject e = p.value("extension").toObject();
    return QJsonObject { { "id", e.value("id") }, { "extension_number", e.value("extension_number") },
        { "voicemail_enabled", e.value("voicemail_enabled") }, { "dnd_enabled", e.value("dnd_enabled") } };
}

// The 422 the service answers for a missing field.
std::optional<Reply> requireFields(const QJsonObject &body, const QStringList &fields)
{
    for (const QString &field : fields) {
        // A value that is not a string counts as missing, so a numeric password is rejected too.
        // Only the first failing field is reported, in the order the caller lists them: an empty
        // login body names "email".
        if (!body.value(field).isString() || body.value(field).toString().isEmpty())
            return Reply::validation(field, QStringLiteral("The %1 field is required.").arg(field));
    }
    return std::nullopt;
}

} // namespace

// Adds its own demo data, then the routes. The handlers capture nothing and work on the Standin
// they are passed; those added with userRoute also receive the user.
static StandinRoutes authRoutes([](Standin &standin) {
    // A user whose sign-in asks for a second factor.
    QJsonObject jordan { { "id", secondFactorUserId }, { "email", "jordan.kim@olvex.test" },
        { "first_name", "Jordan" }, { "last_name", "Kim" }, { "phone", QJsonValue() },
        { "avatar_url", QJsonValue() }, { "role", "agent" }, { "tenant_id", 10 }, { "tenant", QJsonValue() },
        { "extension", QJsonValue() }, { "created_at", "2024-03-02T10:00:00.000000Z" },
        { "updated_at", "2024-03-02T10:00:00.000000Z" } };
    // Id and e-mail stand both beside the profile and inside it: login looks up and compares the
    // outer ones but answers from the profile, so the two must agree.
    standin.demo().users.append({ secondFactorUserId, "jordan.kim@olvex.test", "harbor-demo-3", jordan });
    // A token known in advance, so a reset can be tried without asking for one first. Its prefix
    // keeps it apart from the issued "reset-N" tokens.
    standin.data<AuthData>().resetTokens.insert("harbor-reset-1", "alex.morgan@olvex.test");

    standin.route("POST", "/api/v1/mobile/auth/login", [](Standin &s, const Request &r) {
        const QJsonObject body = r.json();
        // "device_name" must be present but is not used further on.
        if (auto invalid = requireFields(body, { "email", "password", "device_name" }))
            return *invalid;
        DemoUser *user = s.demo().userByEmail(body.value("email").toString());
        // An unknown address and a wrong password get the same answer.
        if (!user || user->password != body.value("password").toString())
            return Reply::error(401, QStringLiteral("Invalid credentials."));
        // Comes after the password check and before openSession(), so this user gets an id to
        // continue with but no token.
        if (user->id == secondFactorUserId)
            return Reply::json(QJsonObject { { "message", "Two-factor authentication required." },
                { "requires_2fa", true }, { "user_id", user->id } });
        const Session session = s.openSession(user->id);
        return Reply::json(QJsonObject { { "message", "Login successful." }, { "token", session.token },
            { "refresh_token", session.refreshToken }, { "abilities", QJsonArray { "*" } },
            { "user", loginUser(user->profile) }, { "tenant", loginTenant(user->profile) },
            { "extension", loginExtension(user->profile) }, { "requires_2fa", false } });
    });

    standin.userRoute("GET", "/api/v1/mobile/auth/me", [](Standin &, const Request &, DemoUser &user) {
        // A copy, so the removals leave the stored profile intact. Tenant and extension move
        // beside the user, here in full and not in login's short form.
        QJsonObject nested = user.profile;
        nested.remove("tenant");
        nested.remove("extension");
        return Reply::json(QJsonObject { { "user", nested }, { "tenant", user.profile.value("tenant") },
            { "extension", user.profile.value("extension") } });
    });

    standin.userRoute("POST", "/api/v1/mobile/auth/logout", [](Standin &s, const Request &r, DemoUser &) {
        s.endSession(r.bearerToken().value_or(QString()));
        return Reply::json(QJsonObject { { "message", "Logged out successfully." } });
    });

    standin.route("POST", "/api/v1/mobile/auth/forgot-password", [](Standin &s, const Request &r) {
        const QJsonObject body = r.json();
        if (auto invalid = requireFields(body, { "email" }))
            return *invalid;
        // The same answer for unknown addresses, so that the form tells nobody who has an account.
        if (DemoUser *user = s.demo().userByEmail(body.value("email").toString())) {
            AuthData &data = s.data<AuthData>();
            // The token is not in the reply, but the counter makes it predictable: "reset-1", then
            // "reset-2". Earlier tokens stay valid, and the address is stored as the account
            // spells it.
            data.resetTokens.insert(QStringLiteral("reset-%1").arg(++data.issued), user->email);
        }
        return Reply::json(
            QJsonObject { { "message", "If the address is registered, a reset link has been sent." } });
    });

    standin.route("POST", "/api/v1/mobile/auth/validate-reset-token", [](Standin &s, const Request &r) {
        const QJsonObject body = r.json();
        // An unknown token yields an empty address and so "valid": false. Checking does not use
        // the token up.
        const QString email = s.data<AuthData>().resetTokens.value(body.value("token").toString());
        const bool valid
            = !email.isEmpty() && email.compare(body.value("email").toString(), Qt::CaseInsensitive) == 0;
        return Reply::json(QJsonObject { { "valid", valid } });
    });

    standin.route("POST", "/api/v1/mobile/auth/reset-password", [](Standin &s, const Request &r) {
        const QJsonObject body = r.json();
        if (auto invalid = requireFields(body, { "token", "email", "password", "password_confirmation" }))
            return *invalid;
        AuthData &data = s.data<AuthData>();
        const QString token = body.value("token").toString();
        const QString email = data.resetTokens.value(token);
        DemoUser *user = s.demo().userByEmail(body.value("email").toString());
        // The token must exist, and its address must belong to the same account as the one in the
        // body, ignoring case. This precedes the password rules, so a bad token is reported first.
        if (email.isEmpty() || !user || user->email.compare(email, Qt::CaseInsensitive) != 0)
            return Reply::error(422, QStringLiteral("This password reset token is invalid."));
        const QString password = body.value("password").toString();
        // Seven characters fail and eight pass. Length is tested before the confirmation, so a
        // short password that also differs reports its length.
        if (password.size() < 8)
            return Reply::validation(
                "password", QStringLiteral("The password field must be at least 8 characters."));
        if (password != body.value("password_confirmation").toString())
            return Reply::validation(
                "password", QStringLiteral("The password field confirmation does not match."));
        user->password = password;
        // Removed only on success: after a rejected password the same token can be tried again,
        // but once used it gets the 422 above.
        data.resetTokens.remove(token);
        return Reply::json(QJsonObject { { "message", "Your password has been reset." } });
    });
});

} // namespace olvex::standin

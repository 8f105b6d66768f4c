#include "app_routes.h"

#include <algorithm>
#include <cmath>

namespace olvex {

namespace {

QUrl screen(const char *module, const char *file)
{
    return QUrl(
        QStringLiteral("qrc:/qt/qml/Olvex/%1/%2.qml").arg(QLatin1String(module), QLatin1String(file)));
}

QUrl authScreen(const char *file)
{
    return screen("Auth/presentation", file);
}
QUrl shellScreen(const char *file)
{
    return screen("AppShell/presentation", file);
}
QUrl historyScreen()
{
    return screen("CallHistory", "CallHistoryScreen");
}
QUrl voicemailScreen()
{
    return screen("Voicemail/presentation", "VoicemailListScreen");
}
QUrl contactsScreen()
{
    return screen("Contacts/presentation/screens", "ContactsScreen");
}
QUrl settingsScreen(const char *file)
{
    return screen("SettingsScreens", file);
}
QUrl messagingScreen(const char *file)
{
    return screen("MessagingScreens", file);
}

constexpr RouteTransition none = RouteTransition::None;

// A path segment read as an integer: an optional sign and ASCII digits only, else 0.
qint64 integerOr0(const QString &text)
{
    const QString digits
        = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
    if (digits.isEmpty()
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double:
        return value.toDouble() == std::trunc(value.toDouble());
    default:
        return false;
    }
}

} // namespace

RouteTable appRoutes()
{
    const auto resetLink = [](const RouteContext &c) {
        return QVariantMap { { "token", c.query.value("token").toString() },
            { "email", c.query.value("email").toString() } };
    };
    const auto newConversation = [](const RouteContext &c) {
        return QVariantMap { { "phoneNumberId", isInteger(c.extra) ? c.extra.toLongLong() : 0 } };
    };
    const auto timeline = [](const RouteContext &c) {
        return QVariantMap { { "conversationId",
                                 integerOr0(c.pathParameters.value("conversationId").toString()) },
            { "conversation", c.extra } };
    };

    RouteDef shell { .title = "Olvex", .page = shellScreen("AppShell"), .shell = true };
    shell.routes = {
        { .path = "/phone", .title = "Phone", .page = screen("Phone", "PhoneScreen"), .transition = none },
        { .path = "/recents", .title = "Recents", .page = historyScreen(), .transition = none,
            .routes = { { .path = "call/:callId", .title = "Recents", .page = historyScreen(), .transition = none } } },
        { .path = "/messages", .title = "Messages", .page = messagingScreen("ConversationsScreen"), .transition = none,
            .routes = {
                { .path = "new", .title = "New Conversation", .page = messagingScreen("NewConversationScreen"), .arguments = newConversation },
                { .path = "timeline/:conversationId", .title = "Conversation", .page = messagingScreen("TimelineScreen"),
                    .arguments = timeline },
            } },
        { .path = "/contacts", .title = "Contacts", .page = contactsScreen(), .transition = none,
            .routes = { { .path = ":contactId", .title = "Contacts", .page = contactsScreen(), .transition = none } } },
        { .path = "/voicemail", .title = "Voicemail", .page = voicemailScreen(), .transition = none,
            .routes = { { .path = ":voicemailId", .title = "Voicemail", .page = voicemailScreen(), .transition = none } } },
        { .path = "/settings", .title = "Settings", .page = settingsScreen("SettingsScreen"), .transition = none,
            .routes = {
                { .path = "audio", .title = "Audio Settings", .page = settingsScreen("AudioSettingsScreen") },
                { .path = "profile", .title = "Profile", .page = settingsScreen("ProfileScreen") },
                { .path = "sessions", .title = "Sessions", .page = settingsScreen("SessionsScreen") },
            } },
    };

    return {
        { .path = "/", .title = "Olvex", .page = authScreen("SplashScreen") },
        { .path = "/login", .title = "Sign In", .page = authScreen("LoginScreen") },
        { .path = "/forgot-password",
            .title = "Forgot Password",
            .page = authScreen("ForgotPasswordScreen") },
        { .path = "/reset-password",
            .title = "Reset Password",
            .page = authScreen("ResetPasswordScreen"),
            .arguments = resetLink },
        { .path = "/call",
            .title = "Call",
            .page = screen("CallScreens", "ActiveCallScreen"),
            .ahead = true },
        { .path = "/incoming-call",
            .title = "Incoming Call",
            .page = screen("CallScreens", "IncomingCallScreen"),
            .ahead = true },
        shell,
    };
}

} // namespace olvex

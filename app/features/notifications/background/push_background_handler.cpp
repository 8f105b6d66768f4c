/*
 * Turns one push message into a call presentation or a notification, chosen by the "type" entry of
 * its data map. The entry point prepares the push platform, then awaits one handler, which reads
 * its fields through text() and callId() and acts through the environment. Environment failures
 * are caught and printed at the step where they occur, so they do not reach the caller. No state
 * is kept between messages; repeats are recognised by call ids and notification ids.
 */
#include "push_background_handler.h"

#include "background_push_environment.h"

#include "features/notifications/data/notification_payload.h"
#include "features/notifications/notifications_log.h"

#include <olvex/sipua/log_mask.h>

#include <QDateTime>
#include <QUuid>
#include <QtDebug>

namespace olvex {

namespace {

// Console lines of this handler are printed in every build, so numbers in them are masked
// (and names left out where they are written).
void print(const QString &line)
{
    qInfo().noquote() << sipua::maskNumbers(line);
}

// Tells an absent or null entry from a present one. An empty string counts as present, so callers
// that need content test for emptiness themselves.
std::optional<QString> text(const QVariantMap &data, const QString &key)
{
    const QVariant value = data.value(key);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// call_uuid wins over call_id: with call_uuid "a" and call_id "b" the result is "a".
std::optional<QString> callId(const QVariantMap &data)
{
    if (auto uuid = text(data, QStringLiteral("call_uuid")))
        return uuid;
    return text(data, QStringLiteral("call_id"));
}

// Asked for incoming calls only: with a missing or empty token the call is not shown.
QCoro::Task<bool> hasStoredSession(BackgroundPushEnvironment &env)
{
    try {
        const std::optional<QString> token = co_await env.readAuthToken();
        co_return token && !token->isEmpty();
    } catch (...) {
        co_return true; // an unreadable keychain must not hide a call
    }
}

// The reference parameters stay valid across suspensions because pushBackgroundHandler holds the
// message in its own coroutine frame and awaits this task to its end.
QCoro::Task<void> handleIncomingCall(const QVariantMap &data, BackgroundPushEnvironment &env)
{
    if (!co_await hasStoredSession(env)) {
        print(QStringLiteral("Background: No auth token stored, skipping incoming call notification"));
        co_return;
    }
    const QString id = callId(data).value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString pushCallId = text(data, QStringLiteral("call_id")).value_or(QString());
    try {
        for (const auto &call : co_await env.activeCalls()) {
            const QString extraId = call.extra.contains(QStringLiteral("call_uuid"))
                ? call.extra.value(QStringLiteral("call_uuid")).toString()
                : call.extra.value(QStringLiteral("server_call_uuid")).toString();
            // A listed call can match by any of three comparisons. With call_uuid "a" and call_id
            // "b", a call listed as "b" matches through pushCallId, and one whose extra holds "a"
            // matches whatever its own id is.
            if (call.id == id || extraId == id || call.id == pushCallId) {
                print(QStringLiteral("Background: Call %1 is already shown, skipping").arg(id));
                co_return;
            }
        }
    } catch (...) {
        // Control goes on to show the call, so a failed duplicate check cannot silence it.
        print(QStringLiteral("Background: Could not check active calls: ")
            + notificationFailureText(std::current_exception()));
    }
    try {
        BackgroundPushEnvironment::IncomingCall call;
        call.id = id;
        call.callerName = text(data, QStringLiteral("caller_name")).value_or(QStringLiteral("Unknown"));
        call.appName = QStringLiteral("Olvex");
        call.handle = text(data, QStringLiteral("caller_number")).value_or(QString());
        call.ringMs = 30000;
        call.acceptText = QStringLiteral("Accept");
        call.declineText = QStringLiteral("Decline");
        // Both keys hold the id, so a repeat of this push with the same id can be caught by the
        // extraId comparison above.
        call.extra = { { QStringLiteral("call_uuid"), id }, { QStringLiteral("server_call_uuid"), id } };
        co_await env.showIncomingCall(call);
        print(QStringLiteral("Background: Incoming call shown: ") + id);
    } catch (...) {
        print(QStringLiteral("Background handler error (may be plugin issue): ")
            + notificationFailureText(std::current_exception()));
    }
}

QCoro::Task<void> handleCallEnded(const QVariantMap &data, BackgroundPushEnvironment &env)
{
    // The same id preference as for the incoming call, so the call is ended under the id it was
    // shown with.
    const std::optional<QString> id = callId(data);
    if (!id)
        co_return;
    try {
        co_await env.endCall(*id);
    } catch (...) {
        print(QStringLiteral("Failed to end call in background: ")
            + notificationFailureText(std::current_exception()));
    }
}

QCoro::Task<void> handleMissedCall(const QVariantMap &data, BackgroundPushEnvironment &env)
{
    const std::optional<QString> id = callId(data);
    const QString callerName = text(data, QStringLiteral("caller_name")).value_or(QString());
    const QString callerNumber = text(data, QStringLiteral("caller_number")).value_or(QString());
    try {
        platform::NotificationRequest request;
        // A repeated push for one call id replaces its own notification. Without an id the key is
        // the current time in milliseconds, so missed calls from different moments do not share a
        // key.
        request.id = notification_payload::notificationIdFor(
            id.value_or(QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
        request.title = callerName.isEmpty() ? callerNumber : callerName;
        request.body = callerName.isEmpty() ? QStringLiteral("Missed call")
                                            : QStringLiteral("Missed call from ") + callerNumber;
        request.payload = notification_payload::missedCall(id);
        co_await env.showNotification(request);
        print(QStringLiteral("Background: Missed call notification shown for %1 (%2)")
                  .arg(callerName.isEmpty() ? QString() : QStringLiteral("***"), callerNumber));
    } catch (...) {
        print(QStringLiteral("Background: Failed to show missed call notification: ")
            + notificationFailureText(std::current_exception()));
    }
}

QCoro::Task<void> handleNewMessage(const PushMessage &message, BackgroundPushEnvironment &env)
{
    const QVariantMap &data = message.data;
    const QString conversationId = text(data, QStringLiteral("conversation_id")).value_or(QString());
    if (conversationId.isEmpty()) {
        print(QStringLiteral("Background: new_message missing conversation_id, skipping"));
        co_return;
    }
    const QString senderName = text(data, QStringLiteral("sender_name")).value_or(QString());
    const QString senderNumber = text(data, QStringLiteral("sender_number")).value_or(QString());
    try {
        platform::NotificationRequest request;
        // Keyed by conversation, not by message, so a newer message replaces the notification of
        // an earlier one in the same conversation.
        request.id = notification_payload::notificationIdFor(conversationId);
        request.title = senderName.isEmpty() ? senderNumber : senderName;
        // The notification part's body comes first, then the data map's "body", then the fixed
        // text.
        request.body = message.notificationBody.value_or(
            text(data, QStringLiteral("body")).value_or(QStringLiteral("New message")));
        request.payload = notification_payload::newMessage(conversationId,
            text(data, QStringLiteral("message_id")), text(data, QStringLiteral("phone_number_id")));
        co_await env.showNotification(request);
        print(QStringLiteral("Background: SMS notification shown for conversation ") + conversationId);
    } catch (...) {
        print(QStringLiteral("Background: Failed to show SMS notification: ")
            + notificationFailureText(std::current_exception()));
    }
}

} // namespace

// The message is taken by value so that it lives in the coroutine frame while handlers are
// suspended; the environment is a reference and must outlive the task. A failed initialization is
// only printed, and an unknown or missing type ends without any action.
QCoro::Task<void> pushBackgroundHandler(PushMessage message, BackgroundPushEnvironment &environment)
{
    try {
        co_await environment.ensurePushAppInitialized();
    } catch (...) {
        print(QStringLiteral("Background: Could not initialize push messaging: ")
            + notificationFailureText(std::current_exception()));
    }
    const QString type = text(message.data, QStringLiteral("type")).value_or(QString());
    if (type == QLatin1String("incoming_call"))
        co_await handleIncomingCall(message.data, environment);
    else if (type == QLatin1String("call_ended"))
        co_await handleCallEnded(message.data, environment);
    else if (type == notification_payload::missedCallType)
        co_await handleMissedCall(message.data, environment);
    else if (type == notification_payload::newMessageType)
        co_await handleNewMessage(message, environment);
}

} // namespace olvex

/*
 * Collects the server paths in one place, as constants for fixed paths and as small functions for
 * paths that carry an identifier. The functions build on the constants and on each other, so
 * changing a base path moves everything below it. Numeric identifiers are appended as plain
 * decimal digits, while the textual call identifier is percent-encoded first. The results are bare
 * paths without host or query.
 */
#pragma once

#include <QString>
#include <QUrl>

namespace olvex {

// The REST paths, relative to the base URL.
struct ApiEndpoints {
    // Sign-in and sign-out
    static inline const QString authLogin = QStringLiteral("/api/v1/mobile/auth/login");
    // Does not contain "/auth/login", so AuthInterceptor adds the stored token to it as to an
    // ordinary request.
    static inline const QString authLogout = QStringLiteral("/api/v1/mobile/auth/logout");
    static inline const QString authMe = QStringLiteral("/api/v1/mobile/auth/me");
    // AuthInterceptor recognises the "/auth/refresh" part of this path: it adds no stored access
    // token to such a request and starts no renewal when it fails. A changed path needs the same
    // change there.
    static inline const QString authRefresh = QStringLiteral("/api/v1/mobile/auth/refresh");
    // Not among the paths the interceptor exempts, so a stored token is sent along if there is
    // one.
    static inline const QString authForgotPassword = QStringLiteral("/api/v1/mobile/auth/forgot-password");
    static inline const QString authValidateResetToken
        = QStringLiteral("/api/v1/mobile/auth/validate-reset-token");
    static inline const QString authResetPassword = QStringLiteral("/api/v1/mobile/auth/reset-password");

    // Telephony
    static inline const QString telephonyConfig = QStringLiteral("/api/v1/mobile/telephony/config");
    static inline const QString activeCall = QStringLiteral("/api/v1/mobile/calls/active-call");
    static inline const QString devicesUnregister = QStringLiteral("/api/v1/mobile/devices/unregister");

    // Call history
    static inline const QString recentCalls = QStringLiteral("/api/v1/calls-management/recent");

    // The signed-in user
    static inline const QString meActiveNumber = QStringLiteral("/api/v1/mobile/me/active-number");
    static inline const QString mePreferences = QStringLiteral("/api/v1/mobile/me/preferences");
    static inline const QString mePresence = QStringLiteral("/api/v1/mobile/me/presence");
    static inline const QString mePresenceDnd = QStringLiteral("/api/v1/mobile/me/presence/dnd");
    static inline const QString meProfile = QStringLiteral("/api/v1/mobile/me/profile");
    static inline const QString meProfileAvatar = QStringLiteral("/api/v1/mobile/me/profile/avatar");
    static inline const QString meProfilePassword = QStringLiteral("/api/v1/mobile/me/profile/password");
    static inline const QString meProfileSessions = QStringLiteral("/api/v1/mobile/me/profile/sessions");

    // Contacts
    static inline const QString contacts = QStringLiteral("/api/v1/mobile/contacts");
    // Shares its prefix with contactById(), but cannot clash with it, since that one appends only
    // a number.
    static inline const QString contactsQuickAccess = QStringLiteral("/api/v1/mobile/contacts/quick-access");
    static inline const QString presenceTeam = QStringLiteral("/api/v1/mobile/presence/team");

    // Messaging
    static inline const QString smsPhoneNumbers = QStringLiteral("/api/v1/mobile/sms/phone-numbers");
    static inline const QString smsConversations = QStringLiteral("/api/v1/mobile/sms/conversations");
    static inline const QString smsContacts = QStringLiteral("/api/v1/mobile/sms/contacts");

    // Voicemail
    static inline const QString voicemails = QStringLiteral("/api/v1/mobile/voicemails");

    // Real-time channel
    static inline const QString broadcastingConfig = QStringLiteral("/api/v1/mobile/broadcasting/config");
    static inline const QString broadcastingAuth = QStringLiteral("/api/v1/mobile/broadcasting/auth");

    // Legal pages: fetched without authorisation, not through ApiClient.
    static inline const QString legalTerms = QStringLiteral("/api/public/legal/terms");
    static inline const QString legalPrivacy = QStringLiteral("/api/public/legal/privacy");

    // For id 12 this gives "/api/v1/mobile/sms/phone-numbers/12/conversations".
    static QString smsPhoneNumberConversations(qint64 id)
    {
        return smsPhoneNumbers + '/' + QString::number(id) + "/conversations";
    }
    // Takes a conversation's id, not a phone number's: 7 gives
    // "/api/v1/mobile/sms/conversations/7/messages".
    static QString smsConversationMessages(qint64 id)
    {
        return smsConversations + '/' + QString::number(id) + "/messages";
    }
    static QString smsMarkAsRead(qint64 id) { return smsConversations + '/' + QString::number(id) + "/read"; }
    static QString contactById(qint64 id) { return contacts + '/' + QString::number(id); }
    // Extends contactById(), so id 5 gives "/api/v1/mobile/contacts/5/favorite".
    static QString contactToggleFavorite(qint64 id) { return contactById(id) + "/favorite"; }
    static QString voicemailDetail(qint64 id) { return voicemails + '/' + QString::number(id); }
    // The audio and both read-state paths hang below voicemailDetail(), so id 9 gives
    // "/api/v1/mobile/voicemails/9/audio".
    static QString voicemailAudio(qint64 id) { return voicemailDetail(id) + "/audio"; }
    static QString voicemailMarkRead(qint64 id) { return voicemailDetail(id) + "/read"; }
    static QString voicemailMarkUnread(qint64 id) { return voicemailDetail(id) + "/unread"; }
    // The call identifier comes from the server: it is escaped so that it stays one path segment.
    static QString callQuality(const QString &callUuid) { return callPath(callUuid) + "/quality"; }
    static QString callAnswered(const QString &callUuid) { return callPath(callUuid) + "/answered"; }
    static QString meProfileSession(qint64 id) { return meProfileSessions + '/' + QString::number(id); }

private:
    // Common stem of the per-call paths; a new one should start here too, so that the identifier
    // is escaped in the same way.
    static QString callPath(const QString &callUuid)
    {
        // Percent-encoding leaves dots alone by default, so "." is listed to be encoded as well;
        // otherwise an identifier of ".." would read as a step up the path. "a/b.c" becomes
        // "a%2Fb%2Ec". The result is plain ASCII, which makes fromLatin1 exact, and it must not be
        // encoded again, or "%2E" would turn into "%252E".
        return "/api/v1/mobile/calls/" + QString::fromLatin1(QUrl::toPercentEncoding(callUuid, {}, "."));
    }
};

} // namespace olvex

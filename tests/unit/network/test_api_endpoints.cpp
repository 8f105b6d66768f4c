/*
 * Each row calls one path builder with a sample identifier and stores the result beside the path
 * written out in full, and builders() compares the two. The builders already run while
 * builders_data() fills the table, so builders() itself sees only finished strings. The numeric
 * rows pin where the identifier lands in the path, and the call rows pin how a text identifier is
 * treated.
 */
#include "core/network/api_endpoints.h"

#include <QTest>

using olvex::ApiEndpoints;

class TestApiEndpoints : public QObject {
    Q_OBJECT
private slots:
    void builders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("conversations of a line") << ApiEndpoints::smsPhoneNumberConversations(12)
                                                 << "/api/v1/mobile/sms/phone-numbers/12/conversations";
        QTest::newRow("messages") << ApiEndpoints::smsConversationMessages(3)
                                  << "/api/v1/mobile/sms/conversations/3/messages";
        QTest::newRow("mark read") << ApiEndpoints::smsMarkAsRead(3)
                                   << "/api/v1/mobile/sms/conversations/3/read";
        QTest::newRow("favorite") << ApiEndpoints::contactToggleFavorite(9)
                                  << "/api/v1/mobile/contacts/9/favorite";
        QTest::newRow("voicemail audio")
            << ApiEndpoints::voicemailAudio(5) << "/api/v1/mobile/voicemails/5/audio";
        QTest::newRow("voicemail unread")
            << ApiEndpoints::voicemailMarkUnread(5) << "/api/v1/mobile/voicemails/5/unread";
        QTest::newRow("session") << ApiEndpoints::meProfileSession(77)
                                 << "/api/v1/mobile/me/profile/sessions/77";
        // A UUID holds only hex digits and hyphens, so it comes through unchanged. In the row
        // after this one "/" becomes %2F, "?" becomes %3F and "=" becomes %3D. The dots become %2E
        // as well, because a bare ".." could still be resolved as a step to the parent path.
        QTest::newRow("call quality") << ApiEndpoints::callQuality("9b2f4c1e-7a1d-4e5b-8c3a-0f6d2e1b4a77")
                                      << "/api/v1/mobile/calls/9b2f4c1e-7a1d-4e5b-8c3a-0f6d2e1b4a77/quality";
        // A call identifier from the server stays one path segment, whatever it holds.
        QTest::newRow("call identifier escaped") << ApiEndpoints::callAnswered(
            "../auth/logout?x=1") << "/api/v1/mobile/calls/%2E%2E%2Fauth%2Flogout%3Fx%3D1/answered";
    }

    void builders()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(path, expected);
    }
};

QTEST_GUILESS_MAIN(TestApiEndpoints)
#include "test_api_endpoints.moc"

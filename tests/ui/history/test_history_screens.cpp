#include "data_fixture.h"

#include "features/calls/presentation/providers/recent_calls_notifier.h"
#include "features/voicemail/presentation/providers/voicemails_notifier.h"

#include "core/network/api_endpoints.h"

#include <olvex/test/quick_window.h>
#include <qt_audio_player.h>

#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OlvexCorePlugin)
Q_IMPORT_QML_PLUGIN(OlvexSharedPlugin)
Q_IMPORT_QML_PLUGIN(OlvexVoicemailPlugin)
Q_IMPORT_QML_PLUGIN(OlvexCallHistoryPlugin)

using namespace olvex;
using namespace olvex::testing;

class TestHistoryScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QQuickStyle::setStyle(QStringLiteral("Material")); }

    void filterOpenDetailAndPlayAVoicemail()
    {
        DataFixture f;
        f.registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        f.signIn();
        QuickWindow w(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.CallHistory
            ApplicationWindow { width: 420; height: 800; visible: true; CallHistoryScreen { anchors.fill: parent } })",
            QSize(420, 800));
        QVERIFY(w.waitFor("historyList"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 5000);
        w.saveShot("history-all");

        QVERIFY(w.click("filterMissed"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.findAll("callName").isEmpty(), 3000);
        const auto missed = f.container.read(recentCallsProvider).state().calls;
        QVERIFY(w.clickItem(w.findAll("callName").first()));
        QVERIFY(w.waitFor("detailDirection"));
        QTRY_COMPARE_WITH_TIMEOUT(w.find("detailDirection")->property("text").toString(), QString("Missed Call"), 2000);
        w.saveShot("history-detail");
        QVERIFY(w.click("detailCall")); // SIP is not registered here: the bar says so
        QTRY_COMPARE_WITH_TIMEOUT(w.messageBarText(), QString("SIP not connected"), 3000);

        QVERIFY(w.waitUntilGone("detailDirection"));
        QTest::qWait(300);
        QVERIFY(w.click("voicemailTab"));
        const bool shown = w.waitFor("voicemail_725");
        w.saveShot("voicemail-tab");
        QVERIFY(shown);
        // The tab slides in: click once it has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(w.find("voicemail_725")->mapToScene(QPointF(0, 0)).x() < 1, 3000);
        auto &voicemails = f.container.read(voicemailsProvider);
        const qint64 unread = voicemails.state().unreadCount;
        QVERIFY(w.click("voicemail_725"));
        QVERIFY(w.waitFor("playButton"));
        QTRY_COMPARE_WITH_TIMEOUT(voicemails.state().unreadCount, unread - 1, 3000);
        QCOMPARE(f.count("PUT", ApiEndpoints::voicemailMarkRead(725)), 1);
        QVERIFY(w.click("playButton"));
        QTRY_VERIFY_WITH_TIMEOUT(w.find("pauseSymbol"), 4000);
        w.saveShot("voicemail-playing");
    }
};

QTEST_MAIN(TestHistoryScreens)
#include "test_history_screens.moc"

// The media plug-in on a GStreamer without the inter elements (a plug-in of the "bad" set that
// many systems leave out) and with a registry of its own, new: calls work; only the echo option
// needs them.
#include "call_endpoint.h"
#include <olvex/test/settle.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using olvex::testing::await;

class TestWebRtcWithoutInter : public QObject {
    Q_OBJECT

    QTemporaryDir m_plugins;

private Q_SLOTS:
    void initTestCase()
    {
        // GStreamer starts on first use: until then its plug-in path and registry can be ours.
        const QDir system(qEnvironmentVariable("OLVEX_GST_PLUGINS_DIR"));
        QVERIFY(system.exists(QStringLiteral("libgstinter.so")));
        QVERIFY(m_plugins.isValid());
        QDir(m_plugins.path()).mkdir(QStringLiteral("plugins"));
        for (const QString &name : system.entryList({ QStringLiteral("*.so") }, QDir::Files)) {
            if (name != QLatin1String("libgstinter.so"))
                QVERIFY(QFile::link(
                    system.filePath(name), m_plugins.filePath(QStringLiteral("plugins/") + name)));
        }
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", m_plugins.filePath(QStringLiteral("plugins")).toUtf8());
        qputenv("GST_PLUGIN_PATH_1_0", "");
        qputenv("GST_REGISTRY_1_0", m_plugins.filePath(QStringLiteral("registry.bin")).toUtf8());
    }

    // The first offer of a process waits for GStreamer (building a new registry here) and the
    // call's elements off the UI thread: the event loop keeps turning meanwhile.
    void firstOfferLeavesTheEventLoopTurning()
    {
        CallEndpoint caller(440, {});
        qint64 longestGapMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(10);
        connect(&ticker, &QTimer::timeout, this,
            [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        sinceTick.start();
        ticker.start();
        QElapsedTimer offer;
        offer.start();
        await(caller.pc->createOffer());
        ticker.stop();
        QVERIFY2(longestGapMs < 300,
            qPrintable(QStringLiteral("the event loop stood still for %1 ms of a %2 ms offer")
                           .arg(longestGapMs)
                           .arg(offer.elapsed())));
    }

    void callsConnect()
    {
        CallEndpoint caller(440, {}), callee(880, {});
        const QString offer = await(caller.pc->createOffer());
        await(caller.pc->setRemoteDescription(await(callee.pc->createAnswer(offer))));
        QTRY_VERIFY_WITH_TIMEOUT(caller.isConnected() && callee.isConnected(), 5000);
    }

    void echoNamesTheMissingElement()
    {
        auto media = olvex::webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .playoutToDevice = false, .echo = true });
        auto pc = media->createPeerConnection({});
        QString error;
        try {
            await(pc->createOffer());
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.contains(QLatin1String("interaudiosrc is missing")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestWebRtcWithoutInter)
#include "tst_webrtc_without_inter.moc"

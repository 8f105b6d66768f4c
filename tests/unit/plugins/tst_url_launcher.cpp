/*
 * Runs a table of URLs through DesktopUrlLauncher and checks which ones canLaunch accepts. Refused
 * URLs are also given to launch, which must return false for them.
 */
#include <desktop_url_launcher.h>

#include <QTest>

// Only web, mail and phone links leave the application; nothing else may start a program.
class TestUrlLauncher : public QObject {
    Q_OBJECT
private slots:
    void launchableSchemes_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("launchable");
        QTest::newRow("https") << "https://example.com/help" << true;
        QTest::newRow("http") << "http://example.com" << true;
        // Scheme comparison must not depend on case; QUrl itself turns the scheme into lower case
        // when it parses.
        QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.COM" << true;
        QTest::newRow("mailto") << "mailto:support@example.com" << true;
        QTest::newRow("tel") << "tel:+15550102030" << true;
        // An allowed scheme is not enough: a web link needs a host, and the mailto row below needs
        // an address.
        QTest::newRow("web link without host") << "https:///path" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.com/x" << false;
        QTest::newRow("custom scheme") << "steam://run/1" << false;
        QTest::newRow("relative") << "help/index.html" << false;
        QTest::newRow("empty") << "" << false;
    }

    void launchableSchemes()
    {
        QFETCH(QString, url);
        QFETCH(bool, launchable);
        olvex::plugins::DesktopUrlLauncher launcher;
        QCOMPARE(launcher.canLaunch(QUrl(url)), launchable);
        // launch is tried only on refused URLs, so a test run does not ask the desktop to open the
        // accepted ones.
        if (!launchable)
            QVERIFY(!launcher.launch(QUrl(url)));
    }
};

QTEST_GUILESS_MAIN(TestUrlLauncher)
#include "tst_url_launcher.moc"

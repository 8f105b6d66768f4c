// Which REST and real-time URLs may carry a password or a token.
#include "core/network/plain_text_rule.h"

#include <QTest>

using namespace olvex;

class TestPlainTextRule : public QObject {
    Q_OBJECT
private slots:
    void plainTextOnlyToThisMachine_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("refusal"); // empty: allowed
        const QString rest
            = QStringLiteral("The server must be reached over an encrypted connection (https://)");
        const QString realtime
            = QStringLiteral("The real-time server must be reached over an encrypted connection (wss://)");
        const QList<std::pair<const char *, bool>> hosts {
            { "localhost", true },
            { "LocalHost", true },
            { "localhost.", true },
            { "127.0.0.1", true },
            { "127.45.6.7", true },
            { "[::1]", true },
            { "[::ffff:127.0.0.1]", true },
            { "api.olvex.com", false },
            { "10.253.42.7", false },
            { "192.168.1.10", false },
            { "0.0.0.0", false },
            { "[2001:db8::1]", false },
            { "127.0.0.1.olvex.com", false },
            { "localhost.olvex.com", false },
        };
        for (const auto &[host, loopback] : hosts) {
            // Each host is crossed with each scheme, which gives 14 × 4 = 56 rows. The encrypted
            // schemes must be allowed for all hosts.
            for (const char *scheme : { "http", "https", "ws", "wss" }) {
                const QString url
                    = QStringLiteral("%1://%2:8443/api").arg(QLatin1String(scheme), QLatin1String(host));
                // Going through QByteArray compares the characters. Comparing two const char
                // pointers with == would compare addresses.
                const bool plain = scheme == QByteArray("http") || scheme == QByteArray("ws");
                const QString refusal
                    = plain && !loopback ? (scheme == QByteArray("http") ? rest : realtime) : QString();
                QTest::newRow(qPrintable(url)) << url << refusal;
            }
        }
        QTest::newRow("HTTP in capitals to a host") << "HTTP://api.olvex.com" << rest;
        // Without a host there is nothing that proves the target is this machine, so the URL is
        // refused.
        QTest::newRow("http without a host") << "http:///api" << rest;
    }

    void plainTextOnlyToThisMachine()
    {
        QFETCH(QString, url);
        QFETCH(QString, refusal);
        QCOMPARE(plainTextRefusal(QUrl(url)).value_or(QString()), refusal);
    }
};

QTEST_GUILESS_MAIN(TestPlainTextRule)
#include "test_plain_text_rule.moc"

#include "features/sip/data/sip_service.h"

#include <QTest>

using namespace olvex;

Q_DECLARE_METATYPE(QList<olvex::IceServerEntry>)

class TestSipServiceRules : public QObject {
    Q_OBJECT

    static QCoro::Task<void> makeCall(SipService *service, QString *failure)
    {
        try {
            co_await service->makeCall("201", std::nullopt);
        } catch (const SipServiceException &e) {
            *failure = e.toString();
        }
    }

private slots:
    void callerIdHeader_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("none");
        QTest::addColumn<QString>("expected");
        QTest::newRow("international") << "  +1 (555) 010-7788 " << false << "+15550107788";
        QTest::newRow("local") << "555-0107" << false << "5550107";
        QTest::newRow("blanks") << "   " << true << "";
        QTest::newRow("letters") << "abc" << true << "";
        QTest::newRow("plus only") << "+" << true << "";
        QTest::newRow("arabic-indic digits are not digits")
            << QString::fromUtf8("\u0661\u0662") << true << "";
    }
    void callerIdHeader()
    {
        QFETCH(QString, input);
        QFETCH(bool, none);
        QFETCH(QString, expected);
        const auto value = SipService::normalizeSipCallerIdHeaderValue(input);
        QCOMPARE(!value.has_value(), none);
        if (value)
            QCOMPARE(*value, expected);
        QVERIFY(!SipService::normalizeSipCallerIdHeaderValue(std::nullopt));
    }

    void iceServers_data()
    {
        QTest::addColumn<QList<IceServerEntry>>("configured");
        QTest::addColumn<QList<QVariantMap>>("expected");
        const QVariantMap fallback { { "urls", QStringList { "stun:127.0.0.1:19302" } } };
        QTest::newRow("empty list") << QList<IceServerEntry> {} << QList<QVariantMap> { fallback };
        QTest::newRow("no urls anywhere")
            << QList<IceServerEntry> { {}, {} } << QList<QVariantMap> { fallback };
        QTest::newRow("every url of an entry, with its credentials")
            << QList<IceServerEntry> { { { "stun:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=udp",
                                             "turns:127.0.0.1:5349?transport=tcp" },
                                           QString("u"), QString("p") },
                   {}, { { "stun:127.0.0.1:3479" }, std::nullopt, std::nullopt } }
            << QList<QVariantMap> {
                   { { "urls",
                         QStringList { "stun:127.0.0.1:3478", "turn:127.0.0.1:3478?transport=udp",
                             "turns:127.0.0.1:5349?transport=tcp" } },
                       { "username", "u" }, { "credential", "p" } },
                   { { "urls", QStringList { "stun:127.0.0.1:3479" } } }
               };
    }
    void iceServers()
    {
        QFETCH(QList<IceServerEntry>, configured);
        SipServiceOptions options;
        options.defaultStunHost = "127.0.0.1";
        options.retrySchedule = {};
        SipService service(nullptr, options);
        QCOMPARE(service.buildIceServers().size(), 1); // nothing configured yet
        // A closed loopback port: the attempt fails, the settings stay.
        auto task = service.initialize(configured,
            SipSettings { .username = "u", .password = "p", .domain = "127.0.0.1", .server = std::nullopt },
            "ws://127.0.0.1:9");
        QTEST(service.buildIceServers(), "expected");
        auto done = service.disconnect();
    }

    void makeCallNeedsRegistration()
    {
        SipService service(nullptr);
        QString failure;
        auto task = makeCall(&service, &failure);
        QCOMPARE(failure, QStringLiteral("Exception: SIP not registered"));
    }
};

QTEST_GUILESS_MAIN(TestSipServiceRules)
#include "test_sip_service_rules.moc"

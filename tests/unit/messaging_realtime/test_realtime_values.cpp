/*
 * Checks how broadcast settings in JSON become a port, scheme and TLS flag, which URL the auth
 * request goes to, and which files pass as MMS attachments. Qt Test runs a slot once per row that
 * its _data twin adds, so the column names and types there must match what the slot fetches. The
 * slots share no state: a config or service is built anew for each row. Parsing and endpoint
 * choice are plain calls, while file validation is a coroutine the test waits for.
 */
#include "features/messaging/data/broadcast_config.h"
#include "features/messaging/data/media_picker_service.h"

#include <QJsonDocument>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace olvex;

class TestRealtimeValues : public QObject {
    Q_OBJECT
private slots:
    void configReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("useTLS");
        // With neither scheme nor encrypted in the JSON, the scheme reads "ws" and TLS stays off.
        QTest::newRow("port as text")
            << QByteArray(R"({"key":"k","host":"h","port":"6001"})") << 6001 << "ws" << false;
        // A port that can't be used falls back to 8080 and doesn't throw, unlike a missing key or
        // host.
        QTest::newRow("port not a number")
            << QByteArray(R"({"key":"k","host":"h","port":"abc"})") << 8080 << "ws" << false;
        QTest::newRow("no port") << QByteArray(R"({"key":"k","host":"h"})") << 8080 << "ws" << false;
        // encrypted turns TLS on but leaves the scheme at "ws", so code that needs to know about
        // TLS must read useTLS, not the scheme.
        QTest::newRow("port as number")
            << QByteArray(R"({"key":"k","host":"h","port":443,"encrypted":true})") << 443 << "ws" << true;
        QTest::newRow("wss wins over encrypted false")
            << QByteArray(R"({"key":"k","host":"h","scheme":"wss","encrypted":false})") << 8080 << "wss"
            << true;
        QTest::newRow("https scheme")
            << QByteArray(R"({"key":"k","host":"h","scheme":"https"})") << 8080 << "https" << true;
        QTest::newRow("highest port")
            << QByteArray(R"({"key":"k","host":"h","port":65535})") << 65535 << "ws" << false;
        // Out of range means the default, not a wrapped value: 70000 cut to 16 bits would be 4464.
        QTest::newRow("port above 65535")
            << QByteArray(R"({"key":"k","host":"h","port":70000})") << 8080 << "ws" << false;
        QTest::newRow("port text above 65535")
            << QByteArray(R"({"key":"k","host":"h","port":"70000"})") << 8080 << "ws" << false;
        QTest::newRow("port zero") << QByteArray(R"({"key":"k","host":"h","port":0})") << 8080 << "ws"
                                   << false;
        QTest::newRow("negative port")
            << QByteArray(R"({"key":"k","host":"h","port":-6001})") << 8080 << "ws" << false;
        // Converting a double this large to an integer is undefined in C++, so the range has to be
        // checked before the conversion.
        QTest::newRow("port beyond any integer")
            << QByteArray(R"({"key":"k","host":"h","port":1e300})") << 8080 << "ws" << false;
        // A fraction is refused as a whole, not cut down to 6001.
        QTest::newRow("fractional port")
            << QByteArray(R"({"key":"k","host":"h","port":6001.5})") << 8080 << "ws" << false;
    }
    void configReader()
    {
        QFETCH(QByteArray, json);
        const BroadcastConfig c = BroadcastConfig::fromJson(QJsonDocument::fromJson(json).object());
        // QTEST looks the column up by name and reads it as the type of the first argument, so the
        // field and its column need the same type.
        QTEST(c.port, "port");
        QTEST(c.scheme, "scheme");
        QTEST(c.useTLS, "useTLS");
    }

    void configWithoutKeyOrHostFails()
    {
        // Both texts are valid JSON objects, so it is the absent field that throws, not the
        // parser.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, BroadcastConfig::fromJson(QJsonDocument::fromJson(R"({"host":"h"})").object()));
        QVERIFY_THROWS_EXCEPTION(
            std::exception, BroadcastConfig::fromJson(QJsonDocument::fromJson(R"({"key":"k"})").object()));
    }

    // The token goes only to the API's own origin.
    void authEndpointChoice_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("apiBase");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("warned");
        const QString def = "/api/v1/mobile/broadcasting/auth";
        QTest::newRow("empty gives the default") << ""
                                                 << "https://api.test"
                                                 << "https://api.test" + def << true;
        // Only the scheme changes and the path is kept; the slash ending the API base isn't
        // doubled.
        QTest::newRow("http on an https API is switched") << "http://api.test/broadcasting/auth"
                                                          << "https://api.test/"
                                                          << "https://api.test/broadcasting/auth" << false;
        QTest::newRow("https stays") << "https://api.test/x/auth"
                                     << "https://api.test"
                                     << "https://api.test/x/auth" << false;
        QTest::newRow("relative path") << "/broadcasting/auth"
                                       << "https://api.test"
                                       << "https://api.test/broadcasting/auth" << false;
        // The foreign endpoint is dropped with its path: the result is the default path on the API
        // base, not /auth.
        QTest::newRow("another host gets no token") << "https://evil.test/auth"
                                                    << "https://api.test"
                                                    << "https://api.test" + def << true;
        // The port counts as part of the origin: 8443 differs from the 443 that https implies.
        QTest::newRow("another port gets no token") << "https://api.test:8443/auth"
                                                    << "https://api.test"
                                                    << "https://api.test" + def << true;
        QTest::newRow("plain http API stays http") << "http://127.0.0.1:8800/auth"
                                                   << "http://127.0.0.1:8800"
                                                   << "http://127.0.0.1:8800/auth" << false;
    }
    void authEndpointChoice()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, apiBase);
        BroadcastConfig c;
        c.authEndpoint = endpoint;
        const BroadcastConfig::AuthTarget t = c.authTarget(apiBase);
        QTEST(t.url, "url");
        // A warning counts only if its text contains "using", so rewording it in the config code
        // can fail this test.
        QTEST(t.warning.has_value() && t.warning->contains("using"), "warned");
        QVERIFY(t.path.startsWith('/'));
    }

    void mediaValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("error");
        // The limit is inclusive: 10485760 is 10 * 1024 * 1024. The upper-case ending also shows
        // that case is ignored.
        QTest::newRow("exactly the limit") << "photo.JPG" << qint64(10485760) << QString();
        // The size is rounded to one decimal, so the message reads 10.0 MB although the file is
        // over the limit.
        QTest::newRow("one byte more")
            << "photo.jpg" << qint64(10485761) << "File too large (10.0 MB). Maximum is 10 MB.";
        QTest::newRow("15 MB") << "clip.mp4" << qint64(15728640)
                               << "File too large (15.0 MB). Maximum is 10 MB.";
        // A megabyte here is 1048576 bytes: 12000000 / 1048576 = 11.44, shown as 11.4.
        QTest::newRow("12 000 000 bytes")
            << "clip.mp4" << qint64(12000000) << "File too large (11.4 MB). Maximum is 10 MB.";
        // Size is reported ahead of type when both are wrong.
        QTest::newRow("too large and wrong type")
            << "a.pdf" << qint64(20000000) << "File too large (19.1 MB). Maximum is 10 MB.";
        QTest::newRow("pdf") << "notes.pdf" << qint64(10) << "File type .pdf is not supported for MMS.";
        // Without a dot the whole name, in lower case, stands in for the extension.
        QTest::newRow("no dot") << "README" << qint64(10) << "File type .readme is not supported for MMS.";
        QTest::newRow("audio") << "memo.amr" << qint64(10) << QString();
    }
    void mediaValidation()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, error);
        MediaPickerService service;
        // The content is empty and the size is passed separately, so the verdict rests on name and
        // stated size, with no large buffers needed.
        const MediaValidationResult r = QCoro::waitFor(service.validateFile(AppFile({}, name, size)));
        QCOMPARE(r.isValid, error.isEmpty());
        QCOMPARE(r.errorText(), error);
    }
};

QTEST_GUILESS_MAIN(TestRealtimeValues)
#include "test_realtime_values.moc"

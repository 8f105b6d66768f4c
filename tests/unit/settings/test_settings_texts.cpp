/*
 * Checks the wording the settings screens show: connection status, ringtone and extension labels,
 * avatar addresses, session names and times, and legal pages. Most tests are tables of literal
 * inputs and expected texts, and the functions are called directly, without a window or a network.
 * The legal tests build an ApiResponse by hand and check whether readLegalAnswer turns it into
 * sections or into an error text.
 */
#include "features/settings/presentation/screens/legal_content.h"
#include "features/settings/presentation/screens/session_texts.h"
#include "features/settings/presentation/screens/settings_texts.h"

#include <QJsonDocument>
#include <QTest>

using namespace olvex;

// Makes the enum usable as a test data column. Qt wants this macro outside any namespace, with the
// type's name fully qualified.
Q_DECLARE_METATYPE(olvex::SipConnectionStatus)

class TestSettingsTexts : public QObject {
    Q_OBJECT
private slots:
    void connectionRowReadsConnectedOnlyWhenRegistered_data()
    {
        QTest::addColumn<SipConnectionStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tone");
        QTest::newRow("registered") << SipConnectionStatus::Registered << "Connected"
                                    << "green";
        // The status Connected does not read "Connected": that text belongs to Registered, and
        // this status looks just like Disconnected.
        QTest::newRow("transport up") << SipConnectionStatus::Connected << "Disconnected"
                                      << "grey";
        QTest::newRow("connecting") << SipConnectionStatus::Connecting << "Connecting..."
                                    << "amber";
        QTest::newRow("error") << SipConnectionStatus::Error << "Error"
                               << "red";
        QTest::newRow("disconnected") << SipConnectionStatus::Disconnected << "Disconnected"
                                      << "grey";
    }
    void connectionRowReadsConnectedOnlyWhenRegistered()
    {
        QFETCH(SipConnectionStatus, status);
        QFETCH(QString, text);
        QFETCH(QString, tone);
        QCOMPARE(settings_texts::connectionLook(status).text, text);
        QCOMPARE(settings_texts::connectionLook(status).tone, tone);
    }

    void accountTexts()
    {
        QCOMPARE(settings_texts::ringtoneText("default"), QString("Default"));
        QCOMPARE(settings_texts::ringtoneText("Marimba"), QString("Marimba"));
        QCOMPARE(settings_texts::extensionBadge("101"), QString("Ext. 101"));
        // Without an extension the whole badge is empty, not "Ext. " with nothing after it.
        QCOMPARE(settings_texts::extensionBadge(""), QString());
    }

    void avatarAddressJoinsWithOneSlash_data()
    {
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        // An avatar that already has its scheme comes back unchanged and the base plays no part.
        QTest::newRow("absolute https") << "https://cdn.example/a.png"
                                        << "https://api.test/"
                                        << "https://cdn.example/a.png";
        QTest::newRow("absolute http") << "http://127.0.0.1:9/a.png"
                                       << "https://api.test"
                                       << "http://127.0.0.1:9/a.png";
        // Here both parts bring a slash and one must go, or the result would hold "//storage"; in
        // the next row neither has one and it must be added.
        QTest::newRow("leading slash, base with slash") << "/storage/a.png"
                                                        << "https://api.test/"
                                                        << "https://api.test/storage/a.png";
        QTest::newRow("no leading slash") << "storage/a.png"
                                          << "https://api.test"
                                          << "https://api.test/storage/a.png";
        // An empty path is not treated as an error: the result is the base with its slash, so the
        // address alone does not tell that there is no avatar.
        QTest::newRow("empty path") << ""
                                    << "https://api.test"
                                    << "https://api.test/";
    }
    void avatarAddressJoinsWithOneSlash()
    {
        QFETCH(QString, avatar);
        QFETCH(QString, base);
        QFETCH(QString, url);
        QCOMPARE(settings_texts::profileAvatarUrl(avatar, base), url);
    }

    void deviceNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("device");
        // The platform comes from a word in the text and the device name from the parentheses.
        // Where there are none, as in the next rows, the whole text serves as the device name.
        QTest::newRow("macOS with computer") << "Olvex v1.0.0 - macOS 14 (Sam's MacBook)"
                                             << "macOS"
                                             << "Sam's MacBook";
        QTest::newRow("Android before Windows") << "Android on Windows"
                                                << "Android"
                                                << "Android on Windows";
        QTest::newRow("macOS before iOS") << "macOS and iOS"
                                          << "macOS"
                                          << "macOS and iOS";
        // Platform words are matched with their case, so "macos" is not macOS and the platform
        // stays unknown.
        QTest::newRow("lower-case macos") << "macos laptop"
                                          << "Unknown"
                                          << "macos laptop";
        // The lower-case "macos" is passed over again, which leaves "Browser" to decide the
        // platform.
        QTest::newRow("lower-case with browser") << "macos Browser"
                                                 << "Web Browser"
                                                 << "macos Browser";
        // The first parentheses hold the app's own name, which says nothing about the device, so
        // the group after the dash is used.
        QTest::newRow("our name first, group after the dash") << "(Olvex Desktop) - Linux (harbor-desk)"
                                                              << "Linux"
                                                              << "harbor-desk";
        // With no group after the dash, the first one is used after all, even though it is the
        // app's name.
        QTest::newRow("our name first, nothing after the dash") << "(Olvex Desktop) - Linux"
                                                                << "Linux"
                                                                << "Olvex Desktop";
        // With no dash between two parts, the only group is taken whole: "KRB-7", hyphen included.
        QTest::newRow("KRB without a dash") << "Windows (KRB-7)"
                                            << "Windows"
                                            << "KRB-7";
        // This is the text Session::fromJson fills in for a missing name; it must pass through
        // unchanged.
        QTest::newRow("no name") << "Unknown Device"
                                 << "Unknown"
                                 << "Unknown Device";
    }
    void deviceNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, platform);
        QFETCH(QString, device);
        const session_texts::DeviceInfo info = session_texts::parseDeviceName(name);
        QCOMPARE(info.platform, platform);
        QCOMPARE(info.deviceName, device);
    }

    void sessionTimes_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << "Just now";
        // A negative age is a time after now, here 12:05 against 12:00, as when two clocks
        // disagree. It reads as just now, not as a negative number of minutes.
        QTest::newRow("future") << qint64(-300) << "Just now";
        QTest::newRow("59 min") << qint64(59 * 60) << "59m ago";
        // Units are cut off, not rounded: 119 minutes is nearly two hours but reads 1h. Likewise 6
        // days and 23 hours below stays at 6d.
        QTest::newRow("1 h 59 min") << qint64(119 * 60) << "1h ago";
        QTest::newRow("6 d 23 h") << qint64((6 * 24 + 23) * 3600) << "6d ago";
        // Seven days is where the relative form ends: 604800 seconds before 15 June 12:00 is 8
        // June 12:00, shown as a date.
        QTest::newRow("exactly 7 days") << qint64(7 * 86400) << "Jun 8";
    }
    void sessionTimes()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        // A fixed "now" is passed in, so the expected texts do not depend on the day the test
        // runs. Noon is far enough from midnight that a shift of a few hours would not change the
        // date in the last row.
        const QDateTime now(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
        QCOMPARE(session_texts::formatDate(now.addSecs(-secondsAgo), now), text);
    }

    void legalAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("sections");
        QTest::newRow("empty sections")
            << 200 << QByteArray(R"({"sections":[],"updated_at":null})") << "" << 0;
        // An absent list counts as an empty one and is a success, while an object under the same
        // key, further down, is an error.
        QTest::newRow("no sections") << 200 << QByteArray(R"({"updated_at":"2024-01-01"})") << "" << 0;
        // A null title does not drop the section, which is still counted.
        QTest::newRow("null title") << 200 << QByteArray(R"({"sections":[{"title":null,"content":"Text"}]})")
                                    << "" << 1;
        // There are two error texts. A 201, or a 200 with an empty body, gives "Failed to load
        // content"; a 404 or sections of the wrong shape give the text about the connection.
        QTest::newRow("201") << 201 << QByteArray(R"({"sections":[]})") << "Failed to load content" << 0;
        QTest::newRow("empty body") << 200 << QByteArray() << "Failed to load content" << 0;
        QTest::newRow("404") << 404 << QByteArray(R"({"message":"x"})")
                             << "Unable to load content. Please check your connection." << 0;
        QTest::newRow("sections not a list") << 200 << QByteArray(R"({"sections":{}})")
                                             << "Unable to load content. Please check your connection." << 0;
        QTest::newRow("element not an object")
            << 200 << QByteArray(R"({"sections":[1]})")
            << "Unable to load content. Please check your connection." << 0;
    }
    void legalAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(int, sections);
        ApiResponse answer;
        answer.statusCode = status;
        answer.body = body;
        answer.data = QJsonDocument::fromJson(body).object();
        // Parsing an empty body yields an empty object, which would look like an answer without
        // sections and so like a success. The null value keeps the two cases apart.
        if (body.isEmpty())
            answer.data = QJsonValue();
        const LegalOutcome outcome = readLegalAnswer(answer);
        // No error becomes an empty string, which is how the rows mark success. The section count
        // is compared after a failure too and must then be 0.
        QCOMPARE(outcome.error.value_or(QString()), error);
        QCOMPARE(outcome.sections.size(), sections);
    }

    void legalDocuments_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("apiPath");
        QTest::addColumn<QString>("webPath");
        QTest::newRow("terms") << int(LegalKind::terms) << "Terms of Service"
                               << "/api/public/legal/terms"
                               << "/olvex/terms";
        QTest::newRow("privacy") << int(LegalKind::privacy) << "Privacy Policy"
                                 << "/api/public/legal/privacy"
                                 << "/olvex/privacy";
    }
    void legalDocuments()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, apiPath);
        QFETCH(QString, webPath);
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // braces at their commas into further macro arguments. The three strings are filled by
        // position, so their order must follow the struct.
        QCOMPARE(legalDocument(LegalKind(kind)), (LegalDocument { title, apiPath, webPath }));
    }

    void noAnswerIsAConnectionFailure()
    {
        // An empty optional stands for a request that brought no answer at all; it gives the same
        // text as a 404.
        QCOMPARE(readLegalAnswer(std::nullopt).error.value_or(QString()),
            QString("Unable to load content. Please check your connection."));
    }
};

QTEST_GUILESS_MAIN(TestSettingsTexts)
#include "test_settings_texts.moc"

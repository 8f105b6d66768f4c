/*
 * Checks how launchLocation picks a location out of a program's argument list. Each row gives a
 * whole list, program name included, with the location expected from it, and the test function
 * runs once per row. A null expected string stands for an empty optional, so rows with and without
 * a location share the same test body.
 */
#include "launch_location.h"

#include <QTest>

using olvex::runner::launchLocation;

class TestLaunchLocation : public QObject {
    Q_OBJECT
private slots:
    void locationFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected"); // null: no location
        // The escapes %2B and %40 must come through undecoded, since a plain + or @ would no
        // longer equal this string.
        const QString reset = QStringLiteral("/reset-password?token=t%2B1&email=a%40b.io");
        QTest::newRow("none") << QStringList { "runner" } << QString();
        QTest::newRow("path and query kept as given") << QStringList { "runner", reset } << reset;
        QTest::newRow("own scheme, page as host")
            << QStringList { "runner", "olvex://reset-password?token=t%2B1&email=a%40b.io" } << reset;
        QTest::newRow("own scheme, page as path")
            << QStringList { "runner", "olvex:/reset-password?token=t%2B1&email=a%40b.io" } << reset;
        QTest::newRow("own scheme without query") << QStringList { "runner", "olvex://login" } << "/login";
        QTest::newRow("other scheme is no location")
            << QStringList { "runner", "https://evil.test/reset-password?token=x" } << QString();
        QTest::newRow("network path is no location")
            << QStringList { "runner", "//evil.test/x" } << QString();
        QTest::newRow("first location wins, others passed over")
            << QStringList { "runner", "--verbose", "/login", "/phone" } << "/login";
        // This path starts with a slash just as a location does, so only its place as the first
        // argument rules it out.
        QTest::newRow("the program name is not a location") << QStringList { "/usr/bin/runner" } << QString();
    }
    void locationFromTheCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        const std::optional<QString> location = launchLocation(arguments);
        QCOMPARE(location.has_value(), !expected.isNull());
        if (location)
            QCOMPARE(*location, expected);
    }
};

QTEST_GUILESS_MAIN(TestLaunchLocation)
#include "test_launch_location.moc"

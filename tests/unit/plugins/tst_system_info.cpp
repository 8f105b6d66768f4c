/*
 * Compares what the host reports about machine and package with independent sources: QSysInfo for
 * the host name and a build macro for the version. SQLite is tried with a real query, since a
 * driver can be listed and still not work.
 */
#include <build_package_info.h>
#include <qt_sqlite.h>
#include <system_device_info.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTest>

// What the host tells the application about the machine and the package.
class TestSystemInfo : public QObject {
    Q_OBJECT
private slots:
    void deviceInfoNamesTheSystem()
    {
        const olvex::plugins::SystemDeviceInfo info;
        QCOMPARE(info.operatingSystem(), QStringLiteral("Linux"));
        QVERIFY(!info.computerName().isEmpty());
        QCOMPARE(info.computerName(), QSysInfo::machineHostName());
        QVERIFY(!info.osVersion().isEmpty());
    }

    void packageVersionComesFromTheBuild()
    {
        const olvex::plugins::BuildPackageInfo info;
        // The macro has to expand to a string literal, as QStringLiteral accepts nothing else.
        QCOMPARE(info.version(), QStringLiteral(OLVEX_EXPECTED_VERSION));
        QCOMPARE(info.appName(), QStringLiteral("Olvex"));
        QVERIFY(!info.buildNumber().isEmpty());
    }

    void sqliteIsAvailableAndWorks()
    {
        QVERIFY(olvex::plugins::QtSqlite().isAvailable());
        {
            // The block ends the lives of db and query before removeDatabase, which otherwise
            // warns that the connection is still in use. The named connection leaves the default
            // one alone, and ":memory:" leaves no file.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT 6 * 7")));
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 42);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    }
};

QTEST_GUILESS_MAIN(TestSystemInfo)
#include "tst_system_info.moc"

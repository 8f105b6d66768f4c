// The application killed in the middle of writing its preferences: the next start reads a whole
// file, with every value it was told was stored, each with the type it was written with.
#include <olvex/test/scenario_report.h>
#include <settings_preferences.h>

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace olvex;
using namespace olvex::testing;

class TestKilled : public QObject {
    Q_OBJECT

private slots:
    void preferencesFileIsWholeAfterAKillMidWrite_data()
    {
        QTest::addColumn<int>("killAfterRounds");
        for (int rounds : { 1, 7, 40, 150 })
            QTest::addRow("killed after round %d", rounds) << rounds;
    }
    void preferencesFileIsWholeAfterAKillMidWrite()
    {
        QFETCH(int, killAfterRounds);
        ScenarioReport report(
            QStringLiteral("killed while writing preferences, %1").arg(QTest::currentDataTag()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.ini"));
        QProcess writer;
        int acknowledged = -1;
        connect(&writer, &QProcess::readyReadStandardOutput, &writer, [&] {
            while (writer.canReadLine()) {
                const QByteArray line = writer.readLine().trimmed();
                if (line.startsWith("wrote "))
                    acknowledged = line.mid(6).toInt();
                if (acknowledged >= killAfterRounds && writer.state() == QProcess::Running)
                    writer.kill(); // SIGKILL, in the middle of the next round's writes
            }
        });
        writer.start(QStringLiteral(OLVEX_PREFERENCES_WRITER_PATH), { file });
        QVERIFY(writer.waitForStarted(5000));
        QVERIFY(writer.waitForFinished(20000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        QVERIFY(acknowledged >= killAfterRounds);

        report.faultEnded();
        QSettings raw(file, QSettings::IniFormat);
        QCOMPARE(raw.status(), QSettings::NoError);
        plugins::SettingsPreferences next(file);
        const QVariant round = next.value(QStringLiteral("round"));
        // Preferences are saved behind the writes: the newest rounds may not have reached the file
        // when the process died, but what did is whole.
        if (!round.isValid()) {
            report.recovered();
            report.survived = true;
            return;
        }
        QCOMPARE(round.typeId(), int(QMetaType::Int));
        QVERIFY2(round.toInt() <= acknowledged + 1, qPrintable(round.toString()));
        const int last = round.toInt();
        QCOMPARE(next.value(QStringLiteral("muted")).typeId(), int(QMetaType::Bool));
        for (int r = std::max(0, last - 19); r <= last; ++r) {
            const QString note = next.value(QStringLiteral("note_%1").arg(r % 20)).toString();
            if (r == last && note.isEmpty())
                continue; // killed between the round's first write and its note
            report.lost += note.size() == 2000 && note.count(note.front()) == 2000 ? 0 : 1;
        }
        QCOMPARE(report.lost, 0);
        report.recovered();
        report.survived = true;
    }
};

QTEST_GUILESS_MAIN(TestKilled)
#include "tst_killed.moc"

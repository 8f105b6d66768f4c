#include <settings_preferences.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

using olvex::plugins::SettingsPreferences;

// Preferences survive a restart: a fresh instance on the same file reads what was written.
class TestPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }

private slots:
    void valueSurvivesRestart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("number text") << "last_called_number" << QVariant(QStringLiteral("+1 (555) 010-2030"));
        QTest::newRow("text with ini syntax") << "note" << QVariant(QStringLiteral("a=b; #c \"d\" \\e [f]"));
        QTest::newRow("non-latin text") << "name" << QVariant(QStringLiteral("Zoë Øvergård 李"));
        QTest::newRow("integer") << "selected_line" << QVariant(42);
        QTest::newRow("boolean") << "compact" << QVariant(true);
        QTest::newRow("false") << "compact_off" << QVariant(false);
        QTest::newRow("large integer") << "since" << QVariant(qint64(1) << 40);
        QTest::newRow("fraction") << "volume" << QVariant(0.75);
        QTest::newRow("text that reads as a boolean") << "answer" << QVariant(QStringLiteral("true"));
        QTest::newRow("key with slash") << "theme/mode" << QVariant(QStringLiteral("dark"));
    }

    void valueSurvivesRestart()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        SettingsPreferences(file()).setValue(key, value);

        // Read back with its type: a boolean stays a boolean, not the text "true".
        const QVariant read = SettingsPreferences(file()).value(key);
        QCOMPARE(read.metaType(), value.metaType());
        QCOMPARE(read, value);
    }

    void overwritingWithTextDropsTheOldType()
    {
        SettingsPreferences(file()).setValue(QStringLiteral("flag"), true);
        SettingsPreferences(file()).setValue(QStringLiteral("flag"), QStringLiteral("yes"));
        QCOMPARE(SettingsPreferences(file()).value(QStringLiteral("flag")), QVariant(QStringLiteral("yes")));
        SettingsPreferences(file()).remove(QStringLiteral("flag"));
        SettingsPreferences(file()).setValue(QStringLiteral("flag"), QStringLiteral("7"));
        QCOMPARE(SettingsPreferences(file()).value(QStringLiteral("flag")).metaType(),
            QMetaType::fromType<QString>());
    }

    // Storing a preference (the number a click dials) does not wait for the file: here another
    // writer holds the file's lock, which holds up only the write behind.
    void storingDoesNotWaitForTheFile()
    {
        SettingsPreferences preferences(file());
        QLockFile otherWriter(file() + QStringLiteral(".lock"));
        QVERIFY(otherWriter.tryLock());
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> took { -1 };
        // On a thread of its own, so that a store that waits can be let go after a bounded time; the
        // event loop stays still meanwhile, as a store may have left it work that waits for the file.
        std::thread click([&] {
            preferences.setValue(QStringLiteral("last_called_number"), QStringLiteral("600"));
            took = clock.elapsed();
        });
        for (int i = 0; i < 100 && took < 0; ++i)
            QThread::msleep(10);
        otherWriter.unlock();
        click.join();
        QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));

        QCOMPARE(preferences.value(QStringLiteral("last_called_number")), QVariant(QStringLiteral("600")));
        const auto onDisk = [this] {
            QFile f(file());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QVERIFY(QTest::qWaitFor([&] { return onDisk().contains("last_called_number=600"); }, 5000));
    }

    void removedAndAbsentKeysAreInvalid()
    {
        SettingsPreferences(file()).setValue(QStringLiteral("gone"), QStringLiteral("x"));
        SettingsPreferences(file()).remove(QStringLiteral("gone"));
        QVERIFY(!SettingsPreferences(file()).value(QStringLiteral("gone")).isValid());
        QVERIFY(!SettingsPreferences(file()).value(QStringLiteral("never_written")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"

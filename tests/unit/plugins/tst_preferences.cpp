#include <settings_preferences.h>

#include <QTemporaryDir>
#include <QTest>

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
        QCOMPARE(SettingsPreferences(file()).value(QStringLiteral("flag")).metaType(), QMetaType::fromType<QString>());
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

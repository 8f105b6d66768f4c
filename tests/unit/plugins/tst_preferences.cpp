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
        QTest::newRow("key with slash") << "theme/mode" << QVariant(QStringLiteral("dark"));
    }

    void valueSurvivesRestart()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        SettingsPreferences(file()).setValue(key, value);

        QVariant read = SettingsPreferences(file()).value(key);
        QVERIFY(read.convert(value.metaType()));
        QCOMPARE(read, value);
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

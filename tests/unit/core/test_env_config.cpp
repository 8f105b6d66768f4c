/*
 * Env text is turned into key/value pairs by EnvConfig::parse, and the rows below pin down its
 * rules one key at a time. The later tests work on the settings held for the whole process:
 * setValues or load replaces them and apiBaseUrl reads them, so a test must store its own values
 * before it asks for the address. The file tests also choose the source through an environment
 * variable of the process. They clear it before comparing, because a failed QCOMPARE returns at
 * once and would leave it set for the next test.
 */
#include "core/config/env_config.h"

#include <QTemporaryDir>
#include <QTest>

using olvex::EnvConfig;

class TestEnvConfig : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Needed beside expected, because value() gives an empty string both for a key set to
        // nothing and for a key that is absent.
        QTest::addColumn<bool>("present");

        QTest::newRow("plain") << "API_BASE_URL=https://x.test"
                               << "API_BASE_URL"
                               << "https://x.test" << true;
        QTest::newRow("empty value") << "API_BASE_URL="
                                     << "API_BASE_URL"
                                     << "" << true;
        QTest::newRow("absent key") << "OTHER=1"
                                    << "API_BASE_URL"
                                    << "" << false;
        // A # inside quotes belongs to the value; without quotes it starts a comment, so K=a#b
        // ends at a.
        QTest::newRow("double-quoted keeps #") << "K=\"a#b\""
                                               << "K"
                                               << "a#b" << true;
        QTest::newRow("unquoted loses #") << "K=a#b"
                                          << "K"
                                          << "a" << true;
        // What follows the closing quote is dropped and does not become part of the value.
        QTest::newRow("quoted then comment") << "K=\"a#b\" # note"
                                             << "K"
                                             << "a#b" << true;
        QTest::newRow("trimmed") << "  K =  v  "
                                 << "K"
                                 << "v" << true;
        // A repeated key does not override: K=1 followed by K=2 stays 1.
        QTest::newRow("first definition wins") << "K=1\nK=2"
                                               << "K"
                                               << "1" << true;
        QTest::newRow("export prefix") << "export K=v"
                                       << "K"
                                       << "v" << true;
        QTest::newRow("export with blanks") << "  export  K=v"
                                            << "K"
                                            << "v" << true;
        // The word export is a prefix only when a blank follows it, so exporter, export_dir and
        // export itself remain ordinary keys.
        QTest::newRow("key starting with export") << "exporter=1"
                                                  << "exporter"
                                                  << "1" << true;
        QTest::newRow("key export_ prefixed") << "export_dir=/d"
                                              << "export_dir"
                                              << "/d" << true;
        // One prefix is removed and the rest is the key: export export_dir=/d defines export_dir.
        QTest::newRow("export prefix on export_ key") << "export export_dir=/d"
                                                      << "export_dir"
                                                      << "/d" << true;
        QTest::newRow("key named export") << "export=1"
                                          << "export"
                                          << "1" << true;
        // A line without an equals sign defines nothing, and the line after it is still read.
        QTest::newRow("no equals skipped") << "JUSTTEXT\nK=v"
                                           << "JUSTTEXT"
                                           << "" << false;
        QTest::newRow("empty key skipped") << "=v"
                                           << ""
                                           << "" << false;
        // Without the C++ escapes the value is '$A \'q\' \n'. Inside single quotes $A is not
        // expanded although A is defined, \' gives a quote, and \n stays a backslash and an n.
        QTest::newRow("single quotes literal") << "A=x\nK='$A \\'q\\' \\n'"
                                               << "K"
                                               << "$A 'q' \\n"
                                               << true;
        // Double quotes differ from single ones here: \" gives a quote and \n gives a real line
        // break.
        QTest::newRow("double quotes escapes") << "K=\"say \\\"hi\\\"\\nbye\""
                                               << "K"
                                               << "say \"hi\"\nbye" << true;
        QTest::newRow("expansion") << "A=one\nK=$A-${A}"
                                   << "K"
                                   << "one-one" << true;
        QTest::newRow("expansion in double quotes") << "A=one\nK=\"<${A}>\""
                                                    << "K"
                                                    << "<one>" << true;
        // An undefined name expands to nothing, so x${NOPE}y becomes xy; the braces keep the y out
        // of the name.
        QTest::newRow("unknown name empty") << "K=x${NOPE}y"
                                            << "K"
                                            << "xy" << true;
        // Expansion sees the keys defined above the line. B comes after K, so $B is empty, yet K
        // itself is present.
        QTest::newRow("later key not seen") << "K=$B\nB=2"
                                            << "K"
                                            << "" << true;
        QTest::newRow("escaped dollar") << "A=1\nK=\\$A"
                                        << "K"
                                        << "$A" << true;
        // A digit cannot start a name, so the dollar sign is kept as text.
        QTest::newRow("name cannot start with digit") << "K=$1x"
                                                      << "K"
                                                      << "$1x" << true;
        // With no closing quote the opening one is an ordinary character and stays in the value.
        QTest::newRow("unclosed quote is unquoted") << "K=\"abc"
                                                    << "K"
                                                    << "\"abc" << true;
        // The carriage return must not end up in the value: K is v, not v followed by \r.
        QTest::newRow("CRLF line") << "K=v\r\nL=w"
                                   << "K"
                                   << "v" << true;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, present);
        const auto values = EnvConfig::parse(text);
        QCOMPARE(values.contains(key), present);
        QCOMPARE(values.value(key), expected);
    }

    // The loopback address stands in for a missing key, not for an empty one: API_BASE_URL= is a
    // value in its own right and yields an empty address.
    void baseUrlDefaultsToLoopbackHttpsOnlyWhenAbsent()
    {
        EnvConfig::setValues(EnvConfig::parse("OTHER=1"));
        QCOMPARE(EnvConfig::apiBaseUrl(), QStringLiteral("https://127.0.0.1"));
        EnvConfig::setValues(EnvConfig::parse("API_BASE_URL="));
        QCOMPARE(EnvConfig::apiBaseUrl(), QString());
    }

    void theNamedFileIsReadInPlaceOfThePackagedOne_data()
    {
        // Tells whether the variable is set at all, since a variable set to nothing is a case of
        // its own. An empty expectedUrl marks the rows that must end at the packaged file.
        QTest::addColumn<bool>("named");
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("unset: packaged") << false << QByteArray() << "";
        QTest::newRow("empty: packaged") << true << QByteArray() << "";
        QTest::newRow("a file: that file") << true << QByteArray("local.env") << "http://127.0.0.1:4711";
    }
    void theNamedFileIsReadInPlaceOfThePackagedOne()
    {
        QFETCH(bool, named);
        QFETCH(QByteArray, variable);
        QFETCH(QString, expectedUrl);
        QTemporaryDir dir;
        QFile local(dir.filePath("local.env"));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write("API_BASE_URL=http://127.0.0.1:4711\n");
        local.close();
        // The row holds a bare file name, because the temporary directory is known only at run
        // time. An empty value is passed on as it is; joined to the directory it would no longer
        // be empty.
        const QByteArray value
            = variable.isEmpty() ? variable : dir.filePath(QString::fromLatin1(variable)).toUtf8();
        // Both branches touch the variable, so a value inherited from the shell cannot change the
        // unset row.
        if (named)
            qputenv(EnvConfig::fileVariable, value);
        else
            qunsetenv(EnvConfig::fileVariable);
        // Read while the variable is still in place; the comparison waits until it has been
        // cleared.
        const QString path = EnvConfig::filePath();
        // The packaged rows check the chosen path and stop here, without loading that file.
        if (expectedUrl.isEmpty()) {
            qunsetenv(EnvConfig::fileVariable);
            QCOMPARE(path, QString::fromLatin1(EnvConfig::assetPath));
            return;
        }
        // Must run before the variable is cleared, as it takes no path and has to find the named
        // file itself. The address compared below proves that the content came from there.
        EnvConfig::load();
        qunsetenv(EnvConfig::fileVariable);
        QCOMPARE(path, local.fileName());
        QCOMPARE(EnvConfig::apiBaseUrl(), expectedUrl);
    }

    // The first path lies in a fresh directory where nothing was written; the second file exists
    // but has no bytes. Both must throw rather than leave the caller with no settings.
    void missingOrEmptyFileFails()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(olvex::EnvConfigError, EnvConfig::load(dir.filePath(".env")));
        QFile empty(dir.filePath("empty.env"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY_THROWS_EXCEPTION(olvex::EnvConfigError, EnvConfig::load(empty.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestEnvConfig)
#include "test_env_config.moc"

/*
 * Checks both sides of logging to a file: which messages still show on the console and what the
 * file holds. The first test asks showsOnConsole about pairs of message type and category. The
 * second names a file through an environment variable, calls logToFileIfNamed, logs at three
 * levels and reads the file back within the same process.
 */
#include "log_file.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using olvex::runner::showsOnConsole;

namespace {
Q_LOGGING_CATEGORY(lcStep, "olvex.logtest", QtDebugMsg)
}

// With the log in a file, what still reaches the console of the run command.
class TestLogFile : public QObject {
    Q_OBJECT
private slots:
    void theConsoleKeepsWhatAPersonNeeds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a step message") << int(QtDebugMsg) << QByteArray("olvex.sip") << false;
        QTest::newRow("a plain debug print") << int(QtDebugMsg) << QByteArray("default") << false;
        // At info level the category decides: this row and the next differ in nothing else, yet
        // only "default" is shown.
        QTest::newRow("an area's info") << int(QtInfoMsg) << QByteArray("olvex.http") << false;
        QTest::newRow("the app's own console line") << int(QtInfoMsg) << QByteArray("default") << true;
        QTest::newRow("a warning") << int(QtWarningMsg) << QByteArray("qt.qpa.xcb") << true;
        QTest::newRow("a critical") << int(QtCriticalMsg) << QByteArray("olvex.media") << true;
    }
    void theConsoleKeepsWhatAPersonNeeds()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(bool, shown);
        QCOMPARE(showsOnConsole(QtMsgType(type), category.constData()), shown);
    }

    void everyMessageGoesToTheNamedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("olvex.log"));
        // The path has to be in the environment before the call below, which takes no argument.
        qputenv(olvex::runner::logFileVariable, path.toUtf8());
        olvex::runner::logToFileIfNamed();
        qCDebug(lcStep) << "registering with the server";
        qInfo() << "CALLER_ID_DEBUG: outboundCallerId=null";
        qWarning() << "the microphone is busy";
        // The file is read through a second handle right after the last message, so each message
        // must have left any write buffer by then.
        QFile log(path);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        for (const char *line :
            { "registering with the server", "CALLER_ID_DEBUG", "the microphone is busy" })
            QVERIFY2(text.contains(line), text.constData());
        // Each line tells its level, so that the warnings can be picked out after a failure.
        static const QRegularExpression warning(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} warning the microphone is busy$"),
            QRegularExpression::MultilineOption);
        // The match covers a whole line, so a message without a category of its own has nothing
        // between level and text, while the step message below carries its category and a colon.
        QVERIFY2(warning.match(QString::fromUtf8(text)).hasMatch(), text.constData());
        QVERIFY(text.contains(" debug olvex.logtest: registering with the server"));
    }
};

QTEST_GUILESS_MAIN(TestLogFile)
#include "test_log_file.moc"

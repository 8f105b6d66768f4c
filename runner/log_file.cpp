#include "log_file.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QTime>

#include <cstdio>
#include <cstring>

namespace olvex::runner {

namespace {

QtMessageHandler s_console = nullptr;
std::FILE *s_file = nullptr;
QMutex s_fileLock; // GStreamer and QML loader threads log too

const char *levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

void logToFile(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // Time and level first, so that a look after a failure finds the warnings among the steps.
        const QByteArray line = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1() + ' '
            + levelOf(type) + ' ' + qFormatLogMessage(type, context, text).toLocal8Bit();
        QMutexLocker lock(&s_fileLock);
        std::fwrite(line.constData(), 1, size_t(line.size()), s_file);
        std::fputc('\n', s_file);
        std::fflush(s_file);
    }
    if (type == QtFatalMsg || showsOnConsole(type, context.category))
        s_console(type, context, text);
}

} // namespace

bool showsOnConsole(QtMsgType type, const char *category)
{
    switch (type) {
    case QtDebugMsg:
        return false;
    case QtInfoMsg:
        return !category || std::strcmp(category, "default") == 0;
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        return true;
    }
    return true;
}

void logToFileIfNamed()
{
    const QByteArray path = qgetenv(logFileVariable);
    if (path.isEmpty())
        return;
    s_file = std::fopen(path.constData(), "a");
    if (!s_file) {
        qWarning("The log cannot be written to %s: %s", path.constData(), std::strerror(errno));
        return;
    }
    s_console = qInstallMessageHandler(logToFile);
}

} // namespace olvex::runner

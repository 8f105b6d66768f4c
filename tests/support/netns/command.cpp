/*
 * Runs one external command and blocks until it ends, giving each kind of failure its own message.
 */
#include "command.h"

#include <QProcess>

namespace olvex::test {

bool runCommand(const QStringList &command, QString *error, const QByteArray &input)
{
    QProcess process;
    // The list must not be empty: its first entry is the program, the rest its arguments.
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted(5000)) {
        if (error)
            *error = command.first() + QStringLiteral(" did not start");
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // Signals end of input; a command that reads to the end would otherwise wait until the
    // timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        if (error)
            *error = command.join(QLatin1Char(' ')) + QStringLiteral(": no end within 10 s");
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = command.join(QLatin1Char(' ')) + QStringLiteral(": ")
                + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

} // namespace olvex::test

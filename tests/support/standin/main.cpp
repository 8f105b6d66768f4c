// olvex-standin --port N: the stand-in for the hosted service as a process, on 127.0.0.1.
#include "standin.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the hosted REST service"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0: any free port)."), QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // Checked before the cast to quint16, which would turn 65536 into 0 and so ask for any free
    // port.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "olvex-standin: bad port\n");
        return 2;
    }
    olvex::standin::Standin standin;
    if (!standin.start(quint16(port))) {
        std::fprintf(stderr, "olvex-standin: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    // Printed after start() because with port 0 the real port is not known earlier.
    std::printf("olvex-standin listening on %s\n", qPrintable(standin.baseUrl()));
    // Output to a pipe is buffered; without the flush a parent process could wait for this line
    // while exec() runs.
    std::fflush(stdout);
    return app.exec();
}

// olvex-demo-stack --env FILE: starts the local service stack and the demo far end, writes the
// .env that points the app at it, then takes commands on stdin until stopped (q, SIGINT, SIGTERM).
#include "demo_stack.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2];

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[1], &byte, 1);
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool writeEnv(const QString &path, const QString &apiBaseUrl)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly)
        && file.write("# Written by olvex-demo-stack: the local stand-in of this run.\nAPI_BASE_URL="
               + apiBaseUrl.toUtf8() + '\n')
        > 0
        && file.commit();
}

const char *const help = "keys (then Enter): c = 601 calls demo user 1, c2 = 601 calls demo user 2, "
                         "t / t2 = 603 calls demo user 1 / 2 (a third call), h600 = extension 600 hangs up "
                         "(h601, h603, h700; h = all of them), m = SMS to demo user 1, q = stop the stack";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local service stack and demo far end for Olvex"));
    parser.addHelpOption();
    const QCommandLineOption envOption(
        QStringLiteral("env"), QStringLiteral("Where to write the .env."), QStringLiteral("FILE"));
    parser.addOption(envOption);
    parser.process(app);
    // The engine's SIP and media traces would drown the service lines; OLVEX_DEMO_VERBOSE=1 keeps them.
    if (!qEnvironmentVariableIsSet("OLVEX_DEMO_VERBOSE"))
        QLoggingCategory::setFilterRules(QStringLiteral("olvex.*.debug=false\nolvex.*.info=false"));

    if (::pipe(signalPipe) != 0)
        return 1;
    QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    for (int s : { SIGINT, SIGTERM, SIGHUP })
        std::signal(s, onSignal);

    olvex::demo::DemoStack stack;
    if (!stack.start(say)) {
        std::fprintf(stderr, "olvex-demo-stack: %s\n", qPrintable(stack.error()));
        return 1;
    }
    if (parser.isSet(envOption) && !writeEnv(parser.value(envOption), stack.apiBaseUrl())) {
        std::fprintf(stderr, "olvex-demo-stack: cannot write %s\n", qPrintable(parser.value(envOption)));
        return 1;
    }
    say(QStringLiteral(
        "sign in as alex.morgan@olvex.test / harbor-demo-1 (or sam.lee@olvex.test / harbor-demo-2)"));
    say(QString::fromLatin1(help));
    say(QStringLiteral("olvex-demo-stack ready"));

    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    QSocketNotifier keys(STDIN_FILENO, QSocketNotifier::Read);
    const QRegularExpression hangUpKey(QStringLiteral("^h\\s*(\\d*)$"));
    QObject::connect(&keys, &QSocketNotifier::activated, &app, [&] {
        const QByteArray line = input.readLine().trimmed();
        if (line.isNull() && input.atEnd()) {
            keys.setEnabled(false); // no terminal: run until a signal
            return;
        }
        if (line == "q")
            app.quit();
        else if (line == "c" || line == "c2" || line == "t" || line == "t2")
            say(stack.callUser(
                line.endsWith('2') ? 2 : 1, QString::fromLatin1(line.startsWith('c') ? "601" : "603")));
        else if (const QRegularExpressionMatch hangUp = hangUpKey.match(QString::fromLatin1(line));
                 hangUp.hasMatch())
            say(stack.hangUp(hangUp.captured(1)));
        else if (line == "m")
            say(stack.sendMessage(1));
        else if (!line.isEmpty())
            say(QString::fromLatin1(help));
    });
    return app.exec();
}

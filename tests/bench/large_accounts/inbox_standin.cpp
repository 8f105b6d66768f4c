// bench_inbox_standin N: the stand-in as a process of its own, serving alex's account grown by N
// conversations on 127.0.0.1, so that what it spends on an answer is not counted as the app's.
// Prints "<base url> <access token> <refresh token>" once it listens. The engine's addresses
// come from OLVEX_STANDIN_SIP_URL and OLVEX_STANDIN_ICE_URL.
#include <large_account.h>
#include <standin.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok = false;
    const int conversations = app.arguments().value(1).toInt(&ok);
    if (!ok || conversations < 0) {
        std::fprintf(stderr, "usage: bench_inbox_standin CONVERSATIONS\n");
        return 2;
    }
    olvex::standin::Standin standin;
    if (!standin.start()) {
        std::fprintf(stderr, "bench_inbox_standin: cannot listen\n");
        return 1;
    }
    if (conversations > 0)
        olvex::standin::growAccount(standin, 1, { .conversations = conversations });
    const olvex::standin::Session session = standin.openSession(1);
    std::printf("%s %s %s\n", qPrintable(standin.baseUrl()), qPrintable(session.token),
        qPrintable(session.refreshToken));
    std::fflush(stdout);
    return app.exec();
}

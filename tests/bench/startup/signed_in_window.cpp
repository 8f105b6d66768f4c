// The signed-in desktop at "/phone", registered on a test Kamailio, in a window of the display
// it is given, with the real real-time client on a real-time server of its own, then left alone
// until its standard input closes: the start-up benchmark measures what the idle window costs.
// Prints "signed in and registered" once it is.
#include "shell_fixture.h"

#include <broadcasting.h>
#include <olvex/test/pusher_test_server.h>
#include <olvex/test/quit_on_closed_input.h>
#include <qt_pusher_channels.h>

#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

using namespace olvex;
using namespace olvex::testing;

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    test::KamailioServer kamailio;
    test::CoturnServer turn;
    PusherTestServer realtime;
    QString error;
    if (!kamailio.start() || !turn.start(&error) || !realtime.start()) {
        std::fprintf(stderr, "test peers did not start: %s%s\n", qPrintable(kamailio.errorString()),
            qPrintable(error));
        return 1;
    }
    SignedInEngine fixture(kamailio, turn.stunUrl());
    // Without a reachable real-time server the client retries forever, which is no idle.
    fixture.registry.registerPlugin<platform::PusherChannels>(std::make_shared<plugins::QtPusherChannels>());
    standin::Broadcasting &broadcasting = standin::broadcasting(fixture.server);
    broadcasting.key = realtime.key();
    broadcasting.secret = realtime.secret();
    broadcasting.port = realtime.port();
    Desktop desktop(fixture);
    if (!desktop.waitFor(QStringLiteral("dialerCard"), 15000) || !desktop.registered()) {
        std::fprintf(stderr, "not signed in and registered\n");
        return 1;
    }
    std::printf("signed in and registered\n");
    std::fflush(stdout);

    testing::quitOnClosedInput(application);
    return application.exec();
}

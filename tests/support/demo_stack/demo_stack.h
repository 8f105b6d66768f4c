#pragma once

#include "far_end.h"
#include "standin.h"

#include "coturn_server.h"
#include "olvex/test/kamailio_server.h"
#include "olvex/test/pusher_test_server.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace olvex::demo {

// The far end's extensions, dialled from the app's dial card.
struct Extension {
    const char *number;
    FarEnd::Role role;
    const char *name; // as the call history names it
    const char *what;
    double toneHz = 0; // of a tone extension
};
inline constexpr Extension extensions[] = {
    { "600", FarEnd::Role::Echo, "Echo test",
        "echo test: answers and plays your voice back half a second later" },
    { "601", FarEnd::Role::Tone, "Tone test",
        "answers with a steady tone and plays back each digit you press", 440 },
    { "602", FarEnd::Role::Busy, "Busy test", "always busy" },
    { "603", FarEnd::Role::Tone, "Third caller", "as 601 with a higher tone; rings you as a third call",
        660 },
    { "700", FarEnd::Role::Room, "Conference room",
        "conference room: each of up to 4 callers hears all the others" },
};

// Every service of the local stack on 127.0.0.1 and free ports. Stopped by the destructor.
class DemoStack {
public:
    using Report = std::function<void(const QString &line)>;

    // Starts the services, the two servers side by side, reporting one line per service as it
    // answers (and later each digit the tone extension hears and each transfer the far end
    // takes); on a failure returns false with error() naming the service and the reason (what
    // was started is stopped by the destructor).
    bool start(const Report &report);
    QString error() const { return m_error; }
    QString apiBaseUrl() const { return m_standin.baseUrl(); }
    QUrl sipServerUrl() const { return m_kamailio.webSocketUrl(); }
    QList<IceServerEntry> iceServers() const;

    // Demo actions from the terminal: a far-end extension rings a demo user; one extension, or
    // every one (an empty extension), ends its calls; an SMS to a demo user.
    QString callUser(int userId, const QString &fromExtension);
    QString hangUp(const QString &extension);
    QString sendMessage(int userId);

private:
    bool fail(const QString &service, const QString &reason);
    // The call goes into the demo user's history, as the service logs the calls it carries.
    void record(const Extension &extension, const CallSession &call);
    // Colleagues reach each other by extension; Do Not Disturb of a user reaches the SIP server.
    void routeDemoUsers(const Report &report);

    standin::Standin m_standin;
    test::KamailioServer m_kamailio;
    testing::PusherTestServer m_pusher;
    test::CoturnServer m_coturn;
    std::vector<std::unique_ptr<FarEnd>> m_farEnds;
    QString m_error;
};

} // namespace olvex::demo

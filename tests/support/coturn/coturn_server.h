#pragma once

#include <olvex/test/server_place.h>

#include <QString>

#include <memory>

namespace olvex::test {

// coturn serving STUN and TURN (UDP, long-term credentials, one user with a fresh password per
// run), on 127.0.0.1 or at a given place, where it listens and relays on the place's address.
// start() returns once the server answers a STUN request.
class CoturnServer {
public:
    explicit CoturnServer(ServerPlace place = {});
    ~CoturnServer();

    bool start(QString *error = nullptr);
    // The two halves of start(), for starting other servers meanwhile.
    bool launch(QString *error = nullptr);
    bool waitUntilAnswering(QString *error = nullptr);
    void stop();

    QString stunUrl() const; // "stun:<address>:<port>"
    QString turnUrl() const; // "turn:<address>:<port>?transport=udp"
    QString username() const;
    QString password() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace olvex::test

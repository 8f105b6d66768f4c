#pragma once

#include <QString>

#include <memory>

namespace olvex::test {

// coturn on 127.0.0.1 serving STUN and TURN (UDP, long-term credentials, one user with a
// fresh password per run). start() returns once the server answers a STUN request.
class CoturnServer {
public:
    CoturnServer();
    ~CoturnServer();

    bool start(QString *error = nullptr);
    // The two halves of start(), for starting other servers meanwhile.
    bool launch(QString *error = nullptr);
    bool waitUntilAnswering(QString *error = nullptr);
    void stop();

    QString stunUrl() const; // "stun:127.0.0.1:<port>"
    QString turnUrl() const; // "turn:127.0.0.1:<port>?transport=udp"
    QString username() const;
    QString password() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace olvex::test

#pragma once

#include <QHostAddress>
#include <QStringList>

#include <functional>

namespace olvex::test {

// Where a test server runs: on this machine's loopback (the default), or on a test host of the
// run's own network (tests/support/netns), listening on that host's address.
struct ServerPlace {
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    // Put before the server's command line to start it there ("ip netns exec <namespace>").
    QStringList launcher {};
    // Runs a probe of the server (a socket it opens) from that place; returns once it has run.
    std::function<void(const std::function<void()> &)> within
        = [](const std::function<void()> &probe) { probe(); };

    bool isLoopback() const { return address.isLoopback(); }
};

} // namespace olvex::test

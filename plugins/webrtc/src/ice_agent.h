#pragma once

#include <QHostAddress>
#include <QList>

#include <gst/gst.h>

#include <atomic>
#include <memory>

namespace olvex::webrtc {

// The addresses that host candidates are gathered on: those of the interfaces that are up, but
// link-local ones (a pair on them rarely reaches a far end and slows the checks); only 127.0.0.1
// when `loopbackOnly`.
QList<QHostAddress> hostCandidateAddresses(bool loopbackOnly);

// The ICE agent of a webrtcbin as calls use it: UDP only, no UPnP, host candidates on `addresses`
// only (libnice picks its own when the list is empty).
void configureIceAgent(GstElement *webrtcbin, const QList<QHostAddress> &addresses);

// When the connectivity checks of a webrtcbin's ICE agent began and ended (its first pair to check,
// its first selected pair), monotonic clock, microseconds; -1 before. Written by the agent's thread.
struct IceCheckTimes {
    std::atomic<qint64> checkingAtUs { -1 };
    std::atomic<qint64> selectedAtUs { -1 };
};

void watchIceChecks(GstElement *webrtcbin, const std::shared_ptr<IceCheckTimes> &times);

} // namespace olvex::webrtc

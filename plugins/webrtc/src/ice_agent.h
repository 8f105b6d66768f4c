#pragma once

#include <QHostAddress>
#include <QList>

#include <gst/gst.h>

namespace olvex::webrtc {

// The addresses that host candidates are gathered on: those of the interfaces that are up, but
// link-local ones (a pair on them rarely reaches a far end and slows the checks); only 127.0.0.1
// when `loopbackOnly`.
QList<QHostAddress> hostCandidateAddresses(bool loopbackOnly);

// The ICE agent of a webrtcbin as calls use it: UDP only, no UPnP, host candidates on `addresses`
// only (libnice picks its own when the list is empty).
void configureIceAgent(GstElement *webrtcbin, const QList<QHostAddress> &addresses);

} // namespace olvex::webrtc

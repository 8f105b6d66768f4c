#pragma once

#include "playout_meter.h"

#include <QString>
#include <QStringList>

#include <gst/gst.h>

#include <memory>

namespace olvex::webrtc {

struct Playout {
    bool toDevice; // false: nothing is played
    QString outputDevice; // empty: the system default
    QString echoChannel; // not empty: decoded audio goes to the capture of this name instead
    QStringList roomChannels; // not empty: decoded audio goes to each of these at once instead
};

using MeterRef = std::shared_ptr<PlayoutMeter>;

// The bin behind one src pad of webrtcbin, by the pad's encoding: Opus is decoded and
// played (and metered), telephone-event goes to rtpdtmfdepay (whose "dtmf-event" bus
// messages report received tones), anything else is dropped. Null when it cannot be built.
GstElement *makeReceiveBranch(const QString &encoding, const Playout &playout, const MeterRef &meter);

} // namespace olvex::webrtc

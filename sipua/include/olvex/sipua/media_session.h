#pragma once

#include "olvex/sipua/ua_settings.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

namespace olvex::sipua {

// The media direction written into an SDP offer or answer (RFC 3264).
enum class MediaDirection { SendRecv, SendOnly, RecvOnly, Inactive };

struct MediaSessionConfig {
    QList<IceServer> iceServers;
    std::chrono::milliseconds iceGatheringTimeout { 500 };
};

// The media of one call, seen by the user agent only as SDP text. The user agent creates one per call through
// a MediaSessionFactory and calls it on the thread of its event loop. Rules for implementations:
// - SDP is complete (non-trickle): offers and answers carry their candidates.
// - Descriptions are audio only. The user agent strips other media from remote offers before handing them
// over
//   and rejects them itself in the answer.
// - `direction` is the exact direction attribute to put into the local description; the session also stops
// sending
//   while the negotiated direction does not allow it (local sendonly/sendrecv and remote recvonly/sendrecv).
// - Failures are thrown as std::exception; a DTMF request the session cannot serve now throws an error whose
//   text contains "InvalidStateError".
// - Signals are emitted on the user agent's thread and not after close(). Operations still pending at close()
// or
//   destruction may complete, fail or never resume; the user agent copes with each.
class MediaSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaSession() override = default;

    // A local offer (initial or re-offer, e.g. sendonly for a hold).
    virtual QCoro::Task<QString> createOffer(MediaDirection direction) = 0;
    // Applies a remote offer and returns the local answer with the given direction.
    virtual QCoro::Task<QString> createAnswer(QString remoteOffer, MediaDirection direction) = 0;
    // Applies the remote answer to the last local offer.
    virtual QCoro::Task<> setRemoteAnswer(QString remoteAnswer) = 0;
    // Microphone mute; the stream keeps flowing.
    virtual void setMuted(bool muted) = 0;
    // RFC 4733 telephone events, one after another; completes after the last tone was handed to the stream.
    virtual QCoro::Task<> sendDtmf(
        QString tones, std::chrono::milliseconds duration, std::chrono::milliseconds interToneGap)
        = 0;
    // Releases everything; the session is not used again.
    virtual void close() = 0;

Q_SIGNALS:
    // The local capture stream exists. `stream` is an opaque handle of the implementation (for renderers).
    void localStreamAdded(const QVariant &stream);
    // The far end's media has started to arrive.
    void remoteStreamAdded(const QVariant &stream);
    // The media cannot go on (the far end failed to authenticate it): the call ends.
    void failed(const QString &reason);
    // The audio path between the two ends is up (connected, and the far end's media arrives when it is due)
    // or down. Down at first.
    void pathChanged(bool up);
};

class MediaSessionFactory {
public:
    virtual ~MediaSessionFactory() = default;
    // May throw when no media can be set up; the call then fails.
    virtual std::unique_ptr<MediaSession> createSession(const MediaSessionConfig &config) = 0;
};

} // namespace olvex::sipua

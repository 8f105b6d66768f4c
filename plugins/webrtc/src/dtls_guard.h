#pragma once

#include "dtls_fingerprint.h"
#include "ui_poster.h"

#include <gst/gst.h>

#include <QMutex>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace olvex::webrtc {

// Holds a call's media back until the far end proves, by its DTLS certificate, to be the one that
// signed its session description; webrtcbin 1.22 does not compare the two itself. Lives on the UI thread.
class DtlsGuard : public std::enable_shared_from_this<DtlsGuard> {
public:
    // `refused` is called once, on the UI thread, when the far end's certificate does not match.
    DtlsGuard(UiPosterPtr poster, std::function<void(const QString &why)> refused);

    // Before a remote description is applied: throws a MediaError when it has no fingerprint we can check.
    void expect(const QString &remoteSdp);
    // After any description was applied: checks each of webrtcbin's DTLS transports once it connects.
    void watchTransports(GstElement *webrtc);
    // No buffer passes the pad until the far end is verified and our SRTP key is set, and none
    // after it was refused.
    void hold(GstPad *pad) const;
    // Before the pipeline plays: follows the SRTP encoder that webrtcbin adds to it.
    void watchEncoder(GstElement *pipeline);

    // From the transports' threads.
    void transportConnected(const QByteArray &pem);
    void encoderKeySet();

private:
    void verify(const QByteArray &pem);
    void openIfReady();

    UiPosterPtr m_poster;
    std::function<void(const QString &)> m_refused;
    // The transports' threads read what is expected and whether it was refused.
    QMutex m_mutex;
    QList<DtlsFingerprint> m_expected;
    std::optional<QByteArray> m_certificate;
    std::set<gpointer> m_watched;
    std::atomic_bool m_refusedOnce = false;
    std::atomic_bool m_verified = false;
    std::atomic_bool m_keySet = false;
    std::shared_ptr<std::atomic_bool> m_open = std::make_shared<std::atomic_bool>(false);
};

} // namespace olvex::webrtc

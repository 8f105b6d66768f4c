#pragma once

#include <QMetaObject>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

namespace olvex::webrtc {

// Hands work from GStreamer threads to the UI thread. Streaming threads keep a shared
// reference; once the owner detaches, nothing more is posted, so no callback can reach
// an owner that is gone.
class UiPoster {
public:
    explicit UiPoster(QObject *target)
        : m_target(target)
    {
    }

    void post(std::function<void()> work)
    {
        QMutexLocker lock(&m_mutex);
        if (m_target)
            QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
    }

    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_target = nullptr;
    }

private:
    QMutex m_mutex;
    QObject *m_target;
};

using UiPosterPtr = std::shared_ptr<UiPoster>;

} // namespace olvex::webrtc

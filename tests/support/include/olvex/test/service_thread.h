#pragma once

#include <standin.h>

#include <QObject>
#include <QThread>

#include <functional>

namespace olvex::testing {

// The hosted service answers from a machine of its own, not behind the app's work on its UI thread:
// the stand-in listens on a thread of its own while this lives, on the same port.
class ServiceThread {
public:
    explicit ServiceThread(standin::Standin &service)
        : m_service(service)
        , m_port(service.port())
    {
        m_service.stop();
        m_context.moveToThread(&m_thread);
        m_thread.start();
        onThread([this] { m_started = m_service.start(m_port); });
    }
    ~ServiceThread()
    {
        onThread([this] { m_service.stop(); });
        m_thread.quit();
        m_thread.wait();
        m_service.start(m_port);
    }
    bool started() const { return m_started; }

private:
    void onThread(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(&m_context, work, Qt::BlockingQueuedConnection);
    }

    standin::Standin &m_service;
    const quint16 m_port;
    QThread m_thread;
    QObject m_context; // destroyed once the thread has ended
    bool m_started = false;
};

} // namespace olvex::testing

#include "media_watch.h"

namespace olvex::sipua {

using namespace std::chrono_literals;

namespace {
// Shorter than this, a missing path is the usual set-up time of a call hung up at once.
constexpr auto failingAfter = 2s;
} // namespace

MediaWatch::MediaWatch(
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds recoveryTimeout, QObject *parent)
    : QObject(parent)
    , m_connectTimeout(connectTimeout)
    , m_recoveryTimeout(recoveryTimeout)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &MediaWatch::lost);
}

void MediaWatch::established()
{
    if (m_established)
        return;
    m_established = true;
    if (!m_up) {
        m_missingSince.start();
        m_deadline.start(m_wasUp ? m_recoveryTimeout : m_connectTimeout);
    }
}

bool MediaWatch::failing() const
{
    return m_established && !m_up && m_missingSince.isValid()
        && std::chrono::milliseconds(m_missingSince.elapsed()) >= failingAfter;
}

void MediaWatch::pathChanged(bool up)
{
    if (up == m_up)
        return;
    m_up = up;
    if (up) {
        m_wasUp = true;
        m_deadline.stop();
        setInterrupted(false);
        return;
    }
    if (!m_established)
        return;
    m_missingSince.start();
    m_deadline.start(m_recoveryTimeout);
    setInterrupted(m_wasUp);
}

void MediaWatch::setInterrupted(bool interrupted)
{
    if (interrupted == m_interrupted)
        return;
    m_interrupted = interrupted;
    Q_EMIT interruptedChanged(interrupted);
}

} // namespace olvex::sipua

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace olvex::sipua {

// Whether an established call's audio path holds: it must be up within a bound of the answer, and once
// lost, be back within another; otherwise the call is lost.
class MediaWatch : public QObject {
    Q_OBJECT
public:
    MediaWatch(std::chrono::milliseconds connectTimeout, std::chrono::milliseconds recoveryTimeout,
        QObject *parent = nullptr);

    // The call is answered: from now on the path is due.
    void established();
    void pathChanged(bool up);
    // The path was up and is gone.
    bool interrupted() const { return m_interrupted; }
    // The path has been missing for a while although it is due: a call ending now ended for want of it.
    bool failing() const;

Q_SIGNALS:
    void interruptedChanged(bool interrupted);
    void lost();

private:
    void setInterrupted(bool interrupted);

    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_recoveryTimeout;
    QTimer m_deadline;
    QElapsedTimer m_missingSince;
    bool m_established = false;
    bool m_up = false;
    bool m_wasUp = false;
    bool m_interrupted = false;
};

} // namespace olvex::sipua

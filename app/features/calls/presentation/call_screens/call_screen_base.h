#pragma once

#include "features/sip/presentation/sip_controller.h"

#include <QObject>
#include <QPointer>

namespace olvex {

// What both call screens share: the controller they watch and a leave that happens once,
// after the current frame, and only while the screen still exists.
// A subclass is the view model of a call page or sheet: its state-derived properties NOTIFY
// `changed` and read state() afresh; its actions call controller(). Rules live in call_screen_rules.
class CallScreenBase : public QObject {
    Q_OBJECT
public:
    explicit CallScreenBase(QObject *parent = nullptr);

signals:
    // After each change of the telephone's state: any property may have changed.
    void changed();

protected:
    // Only while the controller exists: a sign-out drops it while the page may still stand.
    SipController &controller() const { return *m_controller; }
    // The telephone's state; an empty one once the controller is gone.
    const SipState &state() const;
    // Goes to `location` after the current frame, once per screen; later asks are ignored.
    void leaveFor(const QString &location);

private:
    QPointer<SipController> m_controller;
    bool m_leaving = false;
};

} // namespace olvex

#pragma once

#include "features/sip/domain/call_session.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace olvex {

class SipController;

// Whether the phone page opens the call page for this telephony state: only for an outgoing
// call, ringing or up, that appears after a state without a current session.
bool opensCallPage(bool sessionSeenBefore, const std::optional<CallSession> &current);

// The routed phone page's reaction to the telephone: it pushes "/call" once for each
// outgoing call it sees start. Each page starts having seen no session.
class PhoneScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PhoneScreenModel(QObject *parent = nullptr);

signals:
    // The call page is coming: a focused number field must let go of the keyboard first.
    void keyboardFocusReleaseRequested();

private:
    void onStateChanged();

    SipController &m_controller;
    bool m_sessionSeen = false;
};

} // namespace olvex

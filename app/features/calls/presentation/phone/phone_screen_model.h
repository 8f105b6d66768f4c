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

// Whether the history panel (300 wide) fits beside a dial pad that keeps its keys whole, in
// a page this wide; narrower, the page shows the dialler alone.
bool phoneHistoryFits(qreal pageWidth);

// The routed phone page's reaction to the telephone: it pushes "/call" once for each
// outgoing call it sees start. Each page starts having seen no session.
class PhoneScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PhoneScreenModel(QObject *parent = nullptr);

    Q_INVOKABLE static bool historyFits(qreal pageWidth) { return phoneHistoryFits(pageWidth); }

signals:
    // The call page is coming: a focused number field must let go of the keyboard first.
    void keyboardFocusReleaseRequested();

private:
    void onStateChanged();

    SipController &m_controller;
    bool m_sessionSeen = false;
};

} // namespace olvex

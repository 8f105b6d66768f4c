#pragma once

#include <QObject>
#include <QString>

namespace olvex::sipua {

enum class ReferProgress {
    Trying, // the far end notified 100
    Progress, // any other 1xx
    Accepted, // 2xx
    Failed, // any other final status, or the REFER itself was refused or timed out
};

// The implicit subscription of one REFER (RFC 3515): the far end's NOTIFYs with message/sipfrag bodies.
class ReferSubscription : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // statusLine is the notified status line, e.g. "SIP/2.0 486 Busy Here". Accepted and Failed are final.
    void notified(olvex::sipua::ReferProgress progress, int statusCode, const QString &statusLine);
    // No NOTIFY came within Timer N, or the subscription expired without a final outcome. Nothing follows:
    // a later NOTIFY is refused and never ends the call.
    void expired();
};

} // namespace olvex::sipua

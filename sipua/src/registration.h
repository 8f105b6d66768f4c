#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace olvex::sipua {

class ClientTransaction;

// When to refresh a binding granted for `granted`: well before it runs out, and never later than a timer can
// wait.
std::chrono::milliseconds refreshInterval(std::chrono::seconds granted);

class SipMessage;
class UaCore;

// The binding of our contact to the address of record: REGISTER, refresh before expiry, withdrawal.
class Registration : public QObject {
    Q_OBJECT
public:
    explicit Registration(UaCore *core);

    void start();
    // The same binding again (same Call-ID, next CSeq), e.g. after a failed refresh.
    void refresh();
    // Expires: 0 when a binding may exist; `done` runs after the answer (or at once when there is nothing to
    // do).
    void withdraw(std::function<void()> done);
    // The transport is gone: the binding is lost with it.
    void reset();
    bool isRegistered() const { return m_registered; }

private:
    void send(std::chrono::seconds expires);
    void onResponse(const SipMessage &response, std::chrono::seconds requested);
    void fail(const QString &cause);
    std::chrono::seconds grantedExpires(const SipMessage &response, std::chrono::seconds requested) const;

    UaCore *m_core;
    QString m_callId;
    QString m_fromTag;
    quint32 m_cseq = 0;
    std::chrono::seconds m_expires { 0 }; // what we ask for; a 423's Min-Expires raises it for good
    bool m_registered = false;
    QPointer<ClientTransaction> m_pending;
    QTimer m_refresh;
    std::function<void()> m_withdrawn;
};

} // namespace olvex::sipua

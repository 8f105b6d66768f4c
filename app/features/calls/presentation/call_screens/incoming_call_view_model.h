#pragma once

#include "call_screen_base.h"

#include <QtQml/qqmlregistration.h>

namespace olvex {

// The ringing screen's state: whether it rings or leaves, and who is calling.
class IncomingCallViewModel : public CallScreenBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool ringing READ ringing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
public:
    static constexpr int declineStatusCode = 603;

    explicit IncomingCallViewModel(QObject *parent = nullptr);

    bool ringing() const;
    QString title() const;
    QString subtitle() const;
    QString initials() const;

    Q_INVOKABLE void answer();
    Q_INVOKABLE void decline();

private:
    void refresh();

    QString m_declinedId; // a double click declines once
};

} // namespace olvex

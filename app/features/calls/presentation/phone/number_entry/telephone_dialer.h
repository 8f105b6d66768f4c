#pragma once

#include "core/models/sip_connection_status.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

class SipController;

// What a dialler shows of the telephone (status, error, whether a call can be placed) and
// its call button, which hands the number to the dial-pad call start.
class TelephoneDialer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(olvex::sip_connection::SipConnectionStatus status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool canCall READ canCall NOTIFY stateChanged)

public:
    explicit TelephoneDialer(QObject *parent = nullptr);

    SipConnectionStatus status() const;
    QString errorMessage() const;
    bool canCall() const { return status() == SipConnectionStatus::Registered; }

    // `context` shows the call start's messages (showMessageBar); `field` is refilled with the
    // last called number when the number is empty (none: it never is). Signals callPlaced when
    // the call went out; the call start has reported any other outcome itself.
    Q_INVOKABLE void call(const QString &number, QObject *context, QObject *field = nullptr);
    // Connects the telephone now instead of at its next retry.
    Q_INVOKABLE void reconnect();

signals:
    void stateChanged();
    void callPlaced();

private:
    SipController &m_controller;
};

} // namespace olvex

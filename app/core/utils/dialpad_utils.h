#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The display form of a typed number and its dial form, shared by every dialler so that a
// number looks the same in each of their fields. Text holding "*", "#" or "+" passes both.
class DialpadUtils : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // "(212) 555-1234" for "2125551234"; further digits run on after the last group.
    Q_INVOKABLE static QString formatUSPhone(const QString &input);
    // Only the ASCII digits.
    Q_INVOKABLE static QString getRawDigits(const QString &input);
};

} // namespace olvex

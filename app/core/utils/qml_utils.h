#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The shared utilities as views reach them: `Utils.initials(name)`, `Utils.emailError(text)`.
// The checks answer null for a valid value, else the error message.
class QmlUtils : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Utils)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString initials(const QString &name) const;
    Q_INVOKABLE QVariant emailError(const QVariant &value) const;
    Q_INVOKABLE QVariant passwordError(const QVariant &value) const;
};

} // namespace olvex

#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

// The history panel's short add-contact form: a kind, the first and last name and the number.
// Only empty required fields are refused, and nothing is trimmed: the texts go as typed.
class AddToContactsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY textsChanged)
    Q_PROPERTY(QString lastName MEMBER m_lastName NOTIFY textsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY textsChanged)
    Q_PROPERTY(bool isShared MEMBER m_shared NOTIFY textsChanged)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY checked)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY checked)

public:
    using QObject::QObject;

    QString firstNameError() const { return m_firstNameError; }
    QString phoneError() const { return m_phoneError; }

    // A new form: the caller's name as first name, no last name, the number, personal.
    Q_INVOKABLE void start(const QString &firstName, const QString &phone);
    // Checks the fields and, when they pass, creates the contact; `saved()` follows a success
    // (then the recent calls load again, so that the row shows its new contact).
    Q_INVOKABLE void save() { submit(); }
    QCoro::Task<bool> submit();

signals:
    void textsChanged();
    void checked();
    void saved();

private:
    QString m_firstName, m_lastName, m_phone;
    bool m_shared = false;
    QString m_firstNameError, m_phoneError;
};

} // namespace olvex

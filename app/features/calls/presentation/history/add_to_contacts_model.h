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
    // The sheet closed: a save under way no longer acts on it.
    Q_INVOKABLE void stop();
    // Checks the fields and, when they pass, creates the contact; `saved()` follows a success
    // while the same form is open (then the recent calls load again, so that the row shows
    // its new contact). A press while a save is under way does nothing.
    Q_INVOKABLE void save();
    QCoro::Task<bool> submit();

signals:
    void textsChanged();
    void checked();
    void saved();

private:
    QString m_firstName, m_lastName, m_phone;
    bool m_shared = false;
    QString m_firstNameError, m_phoneError;
    quint64 m_opening = 0; // which opening of the sheet the form belongs to
    bool m_saving = false;
};

} // namespace olvex

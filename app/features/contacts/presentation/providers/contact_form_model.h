#pragma once

#include "features/contacts/domain/entities/contact_input.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace olvex {

// The state of one contact form: the texts, the kind and the favourite flag, the checks that
// run on save, and the save through the form notifier. `quick` is the short create-only form
// other screens open; otherwise `contact` set means editing it.
class ContactFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool quick MEMBER m_quick NOTIFY modeChanged)
    // The item whose message bar tells of a failed update.
    Q_PROPERTY(QObject *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY modeChanged)
    Q_PROPERTY(QString title READ title NOTIFY modeChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY modeChanged)
    Q_PROPERTY(QString firstName MEMBER m_firstName NOTIFY textsChanged)
    Q_PROPERTY(QString lastName MEMBER m_lastName NOTIFY textsChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY textsChanged)
    Q_PROPERTY(QString mobile MEMBER m_mobile NOTIFY textsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY textsChanged)
    Q_PROPERTY(QString company MEMBER m_company NOTIFY textsChanged)
    Q_PROPERTY(QString jobTitle MEMBER m_jobTitle NOTIFY textsChanged)
    Q_PROPERTY(QString address MEMBER m_address NOTIFY textsChanged)
    Q_PROPERTY(QString notes MEMBER m_notes NOTIFY textsChanged)
    Q_PROPERTY(bool isShared MEMBER m_shared NOTIFY textsChanged)
    Q_PROPERTY(bool isFavorite MEMBER m_favorite NOTIFY textsChanged)
    Q_PROPERTY(QString firstNameError READ firstNameError NOTIFY checked)
    Q_PROPERTY(QString phoneError READ phoneError NOTIFY checked)
    // From a save that passed the checks until it failed; for good once it succeeded.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit ContactFormModel(QObject *parent = nullptr);

    bool isEditing() const { return m_contactId.has_value(); }
    QString title() const;
    QString submitText() const;
    QString firstNameError() const { return m_firstNameError; }
    QString phoneError() const { return m_phoneError; }
    bool busy() const { return m_busy; }
    QObject *context() const { return m_context; }
    void setContext(QObject *context);

    // Fills the form from a contact (edit mode).
    Q_INVOKABLE void edit(const QVariant &contact);
    // Fills a new form: the first word of the trimmed name, the rest, and the number. A name
    // without a letter (a number) leaves the name fields empty.
    Q_INVOKABLE void prefill(const QString &name, const QString &phone);
    // Checks the fields and, when they pass, saves; `saved(message)` follows a success. Does
    // nothing while busy.
    Q_INVOKABLE void save();

    // The fields as sent: trimmed, empty ones absent.
    ContactFields fields() const;
    QCoro::Task<bool> submit();

signals:
    void modeChanged();
    void contextChanged();
    void textsChanged();
    void checked();
    void saved(const QString &message);
    void busyChanged();

private:
    void setBusy(bool busy);

    bool m_quick = false;
    QPointer<QObject> m_context;
    std::optional<qint64> m_contactId;
    QString m_firstName, m_lastName, m_phone, m_mobile, m_email, m_company, m_jobTitle, m_address, m_notes;
    bool m_shared = false;
    bool m_favorite = false;
    bool m_busy = false;
    QString m_firstNameError, m_phoneError;
};

} // namespace olvex

/*
 * Flattens one optional contact into plain properties that QML can bind without null checks. The
 * getters compute from the stored contact on each read and fall back to an empty string or false
 * when there is none. Contact, error text and requested id together decide what the sheet shows,
 * and a single signal announces changes to them.
 */
#pragma once

#include "contacts_providers.h"
#include "query_watch.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// What a contact's detail sheet shows: either the contact it was given, or the contact of
// `contactId`, fetched while the sheet is open. Which rows show is decided here.
class ContactDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant contact READ contact WRITE setContact NOTIFY changed)
    Q_PROPERTY(qint64 contactId READ contactId WRITE setContactId NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasContact READ hasContact NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString photoUrl READ photoUrl NOTIFY changed)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool isShared READ isShared NOTIFY changed)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(bool hasMobile READ hasMobile NOTIFY changed)
    Q_PROPERTY(QString mobile READ mobile NOTIFY changed)
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool hasAddress READ hasAddress NOTIFY changed)
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(bool hasNotes READ hasNotes NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString deleteQuestion READ deleteQuestion NOTIFY changed)

public:
    explicit ContactDetailModel(QObject *parent = nullptr);

    QVariant contact() const { return m_contact ? QVariant::fromValue(*m_contact) : QVariant(); }
    void setContact(const QVariant &contact);
    // The loaded contact's own id wins; until one is there, the requested id is reported.
    qint64 contactId() const { return m_contact ? m_contact->id : m_id; }
    void setContactId(qint64 id);

    // Derived, not stored: an id was asked for and neither contact nor error has come. After
    // setContactId(7) it is true, and it turns false once contact 7 or an error text is stored. Id
    // 0 stands for no request.
    bool loading() const { return !m_contact && m_error.isEmpty() && m_id != 0; }
    QString errorText() const { return m_error; }
    bool hasContact() const { return m_contact.has_value(); }
    QString displayName() const { return m_contact ? m_contact->computedDisplayName() : QString(); }
    QString initials() const { return m_contact ? m_contact->computedInitials() : QString(); }
    QString photoUrl() const { return m_contact ? m_contact->photoUrl.value_or(QString()) : QString(); }
    bool hasSubtitle() const { return m_contact && (m_contact->title || m_contact->company); }
    QString subtitle() const;
    bool isShared() const { return m_contact && m_contact->type == ContactType::shared; }
    bool isFavorite() const { return m_contact && m_contact->isFavorite; }
    QString phone() const { return m_contact ? m_contact->phoneNumber : QString(); }
    bool hasMobile() const { return m_contact && m_contact->mobileNumber; }
    QString mobile() const { return field(&Contact::mobileNumber); }
    bool hasEmail() const { return m_contact && m_contact->email; }
    QString email() const { return field(&Contact::email); }
    bool hasAddress() const { return m_contact && m_contact->address; }
    QString address() const { return field(&Contact::address); }
    // Notes that are present but empty count as none.
    bool hasNotes() const { return m_contact && m_contact->notes && !m_contact->notes->isEmpty(); }
    QString notes() const { return field(&Contact::notes); }
    QString deleteQuestion() const
    {
        return QStringLiteral("Are you sure you want to delete ") + displayName() + '?';
    }

signals:
    // One signal serves all properties, because a new contact can change each of them at once.
    void changed();

private:
    // Reads an optional text of the contact through a member pointer, so mobile, email, address
    // and notes share the two fallbacks: no contact and no value both give an empty string.
    QString field(std::optional<QString> Contact::*member) const
    {
        return m_contact ? (*m_contact.*member).value_or(QString()) : QString();
    }
    void update();

    std::optional<Contact> m_contact;
    // The id last requested; it stays set when the fetch fails, so contactId() still answers.
    qint64 m_id = 0;
    QString m_error;
    // Declared last and so destroyed first, while the fields that update() writes still exist.
    QueryWatch<Contact> m_query;
};

} // namespace olvex

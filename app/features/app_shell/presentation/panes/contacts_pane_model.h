#pragma once

#include "features/contacts/presentation/providers/contacts_providers.h"
#include "features/contacts/presentation/providers/query_watch.h"

#include "pane_list_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The contacts list pane: one page of up to 200 contacts of the directory search.
class ContactsPaneModel : public PaneRowsModel<Contact> {
    Q_OBJECT
    QML_ELEMENT

public:
    // Roles besides `selected`: contactId, name, initials, phoneNumber, isFavorite.
    enum Role { ContactIdRole = SelectedRole + 1, NameRole, InitialsRole, PhoneRole, FavoriteRole };
    static constexpr int perPage = 200;

    explicit ContactsPaneModel(QObject *parent = nullptr);

    QString view() const override { return m_view; }
    QString errorText() const override { return m_error; }

    // The key the pane watches for its query.
    static ContactsListParams paramsFor(const QString &query);

    void retry() override;

protected:
    QVariant rowData(const Contact &contact, int role) const override;
    QHash<int, QByteArray> rowRoleNames() const override;
    void openRow(const Contact &contact) override;
    void search(const QString &previous) override;

private:
    void watch();
    void update();

    QueryWatch<PaginatedContacts> m_page;
    QString m_view = QStringLiteral("loading");
    QString m_error;
};

// The contact detail pane: the card of one contact, its call button and copy actions.
class ContactCardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 contactId READ contactId WRITE setContactId NOTIFY changed)
    // "loading", "error" or "card".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString company READ company NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)

public:
    using QObject::QObject;

    qint64 contactId() const { return m_id; }
    void setContactId(qint64 id);
    QString view() const;
    QString errorText() const { return m_error.isEmpty() ? QString() : QStringLiteral("Error: ") + m_error; }
    QString name() const { return m_contact ? m_contact->computedDisplayName() : QString(); }
    QString initials() const { return m_contact ? m_contact->computedInitials() : QString(); }
    QString company() const { return m_contact ? m_contact->company.value_or(QString()) : QString(); }
    QString phone() const { return m_contact ? m_contact->phoneNumber : QString(); }
    bool hasEmail() const { return m_contact && m_contact->email; }
    QString email() const { return m_contact ? m_contact->email.value_or(QString()) : QString(); }

    Q_INVOKABLE void retry();
    // Without a confirmation: the pane shows none.
    Q_INVOKABLE void copy(const QString &text);

signals:
    void changed();

private:
    void update();

    qint64 m_id = 0;
    std::optional<Contact> m_contact;
    QString m_error;
    QueryWatch<Contact> m_query;
};

} // namespace olvex

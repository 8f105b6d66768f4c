#pragma once

#include "features/contacts/presentation/providers/contacts_providers.h"
#include "features/contacts/presentation/providers/query_watch.h"

#include <QAbstractListModel>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The contacts list pane: one page of up to 200 contacts of the directory search.
class ContactsPaneModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // "loading", "error", "empty" or "list".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum Role { ContactIdRole = Qt::UserRole + 1, NameRole, InitialsRole, PhoneRole, FavoriteRole, SelectedRole };
    static constexpr int perPage = 200;

    explicit ContactsPaneModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QVariant selectedId() const { return m_selectedId; }
    void setSelectedId(const QVariant &id);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QString view() const { return m_view; }
    QString errorText() const { return m_error; }

    // The key the pane watches for its query.
    static ContactsListParams paramsFor(const QString &query);

    Q_INVOKABLE void retry();
    Q_INVOKABLE void open(int row);

signals:
    void selectedIdChanged();
    void queryChanged();
    void changed();

private:
    void watch();
    void update();

    QVariant m_selectedId;
    QString m_query;
    QueryWatch<PaginatedContacts> m_page;
    QList<Contact> m_rows;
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

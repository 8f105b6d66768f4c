#include "contacts_pane_model.h"

#include "pane_navigation.h"
#include "pane_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace olvex {

ContactsPaneModel::ContactsPaneModel(QObject *parent)
    : PaneRowsModel(parent)
{
    watch();
}

ContactsListParams ContactsPaneModel::paramsFor(const QString &query)
{
    return { panes::contactSearch(query), perPage };
}

void ContactsPaneModel::search(const QString &previous)
{
    if (paramsFor(query()) != paramsFor(previous))
        watch();
}

void ContactsPaneModel::watch()
{
    const ContactsListParams key = paramsFor(query());
    m_page.watch(
        this, contactsListProvider.name(),
        [key](ProviderContainer &c) { return c.read(contactsListProvider).watch(key); },
        [this] { update(); });
}

void ContactsPaneModel::update()
{
    const auto &value = m_page.query()->value();
    QList<Contact> rows;
    if (value.hasError())
        m_view = QStringLiteral("error");
    else if (!value.value)
        m_view = QStringLiteral("loading");
    else {
        rows = value.value->data.mid(0, perPage);
        m_view = rows.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
    }
    m_error = value.hasError() ? QStringLiteral("Error: ") + value.error : QString();
    setRows(std::move(rows));
}

void ContactsPaneModel::retry()
{
    ProviderContainer::current().read(contactsListProvider).invalidate(paramsFor(query()));
}

void ContactsPaneModel::openRow(const Contact &contact)
{
    panes::go(QStringLiteral("/contacts/") + QString::number(contact.id));
}

QVariant ContactsPaneModel::rowData(const Contact &c, int role) const
{
    switch (role) {
    case ContactIdRole:
        return c.id;
    case NameRole:
        return c.computedDisplayName();
    case InitialsRole:
        return c.computedInitials();
    case PhoneRole:
        return c.phoneNumber;
    case FavoriteRole:
        return c.isFavorite;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactsPaneModel::rowRoleNames() const
{
    return { { ContactIdRole, "contactId" }, { NameRole, "name" }, { InitialsRole, "initials" },
        { PhoneRole, "phoneNumber" }, { FavoriteRole, "isFavorite" } };
}

void ContactCardModel::setContactId(qint64 id)
{
    // 0 while the pane is being torn down after the location changed: nothing to fetch.
    if (id == m_id || id <= 0)
        return;
    m_id = id;
    m_contact.reset();
    m_error.clear();
    m_query.watch(
        this, contactByIdProvider.name(),
        [id](ProviderContainer &c) { return c.read(contactByIdProvider).watch(id); }, [this] { update(); });
}

void ContactCardModel::update()
{
    const auto &value = m_query.query()->value();
    m_error = value.hasError() ? value.error : QString();
    m_contact = value.hasError() ? std::nullopt : value.value;
    emit changed();
}

QString ContactCardModel::view() const
{
    if (!m_error.isEmpty())
        return QStringLiteral("error");
    return m_contact ? QStringLiteral("card") : QStringLiteral("loading");
}

void ContactCardModel::retry()
{
    ProviderContainer::current().read(contactByIdProvider).invalidate(m_id);
}

void ContactCardModel::copy(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace olvex

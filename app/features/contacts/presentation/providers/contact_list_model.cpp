/*
 * Exposes one of three contact lists as rows for a QML view. rewatch() picks the query for the
 * current source and search, its answers reach update(), and update() replaces rows and status
 * together. Favorites and recent contacts come from one shared query and differ only in the part
 * taken. Nothing is watched until componentComplete(), and each later change of source or search
 * watches anew.
 */
#include "contact_list_model.h"

namespace olvex {

ContactListModel::ContactListModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // The source property is written straight to its member, without a setter, so its change
    // signal is the place to react.
    connect(this, &ContactListModel::sourceChanged, this, &ContactListModel::rewatch);
}

void ContactListModel::componentComplete()
{
    // QML has assigned the initial properties by now, so source and search lead to one watch
    // instead of one for each assignment.
    m_complete = true;
    rewatch();
}

void ContactListModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    emit searchChanged();
    rewatch();
}

void ContactListModel::rewatch()
{
    if (!m_complete)
        return;
    // Both are released, since the previous source may have used either.
    m_page.release();
    m_quick.release();
    if (m_source == Source::All) {
        // An empty search becomes an absent one. The key is copied into the lambda because it
        // outlives this function's locals.
        const ContactsListParams key { m_search.isEmpty() ? std::nullopt : std::optional(m_search), perPage };
        m_page.watch(
            this, contactsListProvider.name(),
            [key](ProviderContainer &c) { return c.read(contactsListProvider).watch(key); },
            [this] { update(); });
    } else {
        m_quick.watch(
            this, quickAccessContactsProvider.name(),
            [](ProviderContainer &c) { return c.read(quickAccessContactsProvider).watch({}); },
            [this] { update(); });
    }
}

void ContactListModel::update()
{
    QList<Contact> rows;
    QString error;
    bool loading = false;
    // Reads either query type the same way; pick takes the rows out of its value. Without a query
    // the defaults above stand: no rows, no error, not loading.
    const auto read = [&](const auto *query, auto pick) {
        if (!query)
            return;
        const auto &value = query->value();
        loading = value.isLoading();
        error = value.hasError() ? value.error : QString();
        if (value.value)
            rows = pick(*value.value);
    };
    if (m_source == Source::All)
        read(m_page.query(), [](const PaginatedContacts &p) { return p.data; });
    else
        read(m_quick.query(), [this](const QuickAccessContacts &q) {
            return m_source == Source::Favorites ? q.favorites : q.recent;
        });
    // An error replaces the list on show; data stays while a refetch runs.
    if (!error.isEmpty())
        rows.clear();
    // A reset makes views rebuild their delegates, so it is skipped when a refetch brings equal
    // rows.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    m_loading = loading;
    m_error = error;
    // Sent even with equal rows, as loading or error may have changed alone.
    emit statusChanged();
}

void ContactListModel::refresh()
{
    auto &c = ProviderContainer::current();
    // The key must be built just as in rewatch(), otherwise a query other than the watched one
    // would be invalidated.
    if (m_source == Source::All)
        c.read(contactsListProvider)
            .invalidate({ m_search.isEmpty() ? std::nullopt : std::optional(m_search), perPage });
    else
        c.read(quickAccessContactsProvider).invalidateAll();
}

int ContactListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString ContactListModel::subtitleOf(const Contact &contact)
{
    return contact.company.value_or(contact.phoneNumber);
}

QVariant ContactListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Contact &c = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return c.id;
    case DisplayNameRole:
        return c.computedDisplayName();
    case InitialsRole:
        return c.computedInitials();
    case SubtitleRole:
        return subtitleOf(c);
    case FavoriteRole:
        return c.isFavorite;
    case PhoneRole:
        return c.phoneNumber;
    case PhotoRole:
        return c.photoUrl.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactListModel::roleNames() const
{
    // Delegates bind to these names; a new role needs an entry here and a case in data().
    return { { IdRole, "contactId" }, { DisplayNameRole, "displayName" }, { InitialsRole, "initials" },
        { SubtitleRole, "subtitle" }, { FavoriteRole, "isFavorite" }, { PhoneRole, "phoneNumber" },
        { PhotoRole, "photoUrl" } };
}

QVariant ContactListModel::contactAt(int row) const
{
    // A row out of range, such as -1 for no selection, gives an invalid QVariant, which
    // ContactDetailModel::setContact() takes as no contact.
    return row >= 0 && row < m_rows.size() ? QVariant::fromValue(m_rows[row]) : QVariant();
}

bool ContactListModel::loading() const
{
    // Only a fetch with nothing to show counts: with 12 rows on screen, a refetch leaves this
    // false.
    return m_loading && m_rows.isEmpty() && m_error.isEmpty();
}
QString ContactListModel::errorText() const
{
    return m_error;
}
bool ContactListModel::isEmpty() const
{
    // Loading, error and empty exclude one another, so a view can show one of them at a time.
    return !loading() && m_error.isEmpty() && m_rows.isEmpty();
}

QString ContactListModel::emptyIcon() const
{
    switch (m_source) {
    case Source::Favorites:
        return QStringLiteral("star");
    case Source::Recent:
        return QStringLiteral("history");
    case Source::All:
        break;
    }
    // Source::All leaves the switch and ends here, so every path returns a value.
    return QStringLiteral("people");
}

QString ContactListModel::emptyTitle() const
{
    switch (m_source) {
    case Source::Favorites:
        return QStringLiteral("No favorites");
    case Source::Recent:
        return QStringLiteral("No recent contacts");
    case Source::All:
        break;
    }
    return QStringLiteral("No contacts");
}

QString ContactListModel::emptySubtitle() const
{
    switch (m_source) {
    case Source::Favorites:
        return QStringLiteral("Star contacts for quick access");
    case Source::Recent:
        return QStringLiteral("Contacts you interact with will appear here");
    case Source::All:
        break;
    }
    // An empty list under a search means no match, not that there are no contacts.
    return m_search.isEmpty() ? QStringLiteral("Add your first contact")
                              : QStringLiteral("No contacts match your search");
}

} // namespace olvex

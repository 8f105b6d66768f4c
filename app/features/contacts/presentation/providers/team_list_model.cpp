#include "team_list_model.h"

#include "presence_presentation.h"

#include "features/auth/presentation/auth_controller.h"

#include <algorithm>

namespace olvex {

namespace {

std::optional<qint64> ownUserId()
{
    return ProviderContainer::current()
        .read(authControllerProvider)
        .state()
        .maybeWhen([](const User &user, const QString &) { return std::optional(user.id); },
            [] { return std::optional<qint64>(); });
}

} // namespace

TeamListModel::TeamListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TeamListModel::componentComplete()
{
    m_team.watch(
        this, teamPresenceProvider.name(),
        [](ProviderContainer &c) { return c.read(teamPresenceProvider).watch({}); }, [this] { update(); });
}

QList<TeamMember> TeamListModel::shown(QList<TeamMember> members, std::optional<qint64> ownId)
{
    if (ownId)
        members.removeIf([&](const TeamMember &m) { return m.id == *ownId; });
    std::sort(members.begin(), members.end(), [](const TeamMember &a, const TeamMember &b) {
        const bool aOffline = a.status == PresenceStatus::offline;
        const bool bOffline = b.status == PresenceStatus::offline;
        if (aOffline != bOffline)
            return bOffline;
        return a.name < b.name; // by character codes: upper case before lower case
    });
    return members;
}

void TeamListModel::update()
{
    const auto *query = m_team.query();
    QList<TeamMember> rows;
    if (query && query->value().value && !query->value().hasError())
        rows = shown(query->value().value->users, ownUserId());
    if (rows != m_rows) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    m_loading = query && query->value().isLoading();
    m_error = query && query->value().hasError() ? query->value().error : QString();
    emit statusChanged();
}

bool TeamListModel::loading() const
{
    return m_loading && m_rows.isEmpty() && m_error.isEmpty();
}

QString TeamListModel::headerText() const
{
    const auto online = std::count_if(m_rows.begin(), m_rows.end(),
        [](const TeamMember &m) { return m.status != PresenceStatus::offline; });
    return QStringLiteral("%1 of %2 online").arg(online).arg(m_rows.size());
}

void TeamListModel::refresh()
{
    ProviderContainer::current().read(teamPresenceProvider).invalidateAll();
}

int TeamListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TeamListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TeamMember &m = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return m.id;
    case NameRole:
        return m.name;
    case InitialsRole:
        return m.initials();
    case ExtensionRole:
        return m.extension.value_or(QString());
    case HasExtensionRole:
        return m.extension.has_value() && !m.extension->trimmed().isEmpty();
    case EmailRole:
        return m.email.value_or(QString());
    case StatusLabelRole:
        return presentationOf(m.status).label;
    case StatusColorRole:
        return presentationOf(m.status).color;
    case StatusIconRole:
        return presentationOf(m.status).icon;
    default:
        return {};
    }
}

QHash<int, QByteArray> TeamListModel::roleNames() const
{
    return { { IdRole, "memberId" }, { NameRole, "name" }, { InitialsRole, "initials" },
        { ExtensionRole, "extension" }, { HasExtensionRole, "hasExtension" }, { EmailRole, "email" },
        { StatusLabelRole, "statusLabel" }, { StatusColorRole, "statusColor" },
        { StatusIconRole, "statusIcon" } };
}

QVariantMap TeamListModel::memberAt(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= m_rows.size())
        return out;
    const auto names = roleNames();
    for (auto it = names.begin(); it != names.end(); ++it)
        out.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return out;
}

} // namespace olvex

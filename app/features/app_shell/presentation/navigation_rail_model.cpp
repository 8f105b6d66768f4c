#include "navigation_rail_model.h"

#include "core/state/provider_container.h"
#include "features/messaging/presentation/providers/conversations_notifier.h"

#include <array>

namespace olvex {

namespace {

struct RailItem {
    const char *label;
    const char *path;
    const char *icon;
    const char *selectedIcon;
};

constexpr std::array<RailItem, 6> items { {
    { "Phone", "/phone", "dialpad", "dialpad" },
    { "Messages", "/messages", "chat_bubble_outline", "chat_bubble" },
    { "Contacts", "/contacts", "contacts", "contacts" },
    { "Recents", "/recents", "history", "history" },
    { "Voicemail", "/voicemail", "voicemail", "voicemail" },
    { "Settings", "/settings", "settings", "settings" },
} };

constexpr int messagesRow = 1;

} // namespace

qint64 unreadTotal(const QList<PhoneNumber> &lines)
{
    qint64 total = 0;
    for (const PhoneNumber &line : lines)
        total += line.unreadMessagesCount;
    return total;
}

NavigationRailModel::NavigationRailModel(QObject *parent)
    : QAbstractListModel(parent)
{
    ConversationsNotifier &conversations = ProviderContainer::current().read(conversationsProvider);
    const auto follow
        = [this, &conversations] { setUnreadMessages(unreadTotal(conversations.state().phoneNumbers)); };
    connect(&conversations, &ConversationsNotifier::stateChanged, this, follow);
    follow();
}

int NavigationRailModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(items.size());
}

QVariant NavigationRailModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RailItem &item = items[index.row()];
    switch (role) {
    case LabelRole:
        return QString::fromLatin1(item.label);
    case PathRole:
        return QString::fromLatin1(item.path);
    case IconRole:
        return QString::fromLatin1(item.icon);
    case SelectedIconRole:
        return QString::fromLatin1(item.selectedIcon);
    case SelectedRole:
        return m_location.startsWith(QLatin1String(item.path));
    case BadgeRole:
        return index.row() == messagesRow ? m_unreadMessages : 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> NavigationRailModel::roleNames() const
{
    return { { LabelRole, "label" }, { PathRole, "path" }, { IconRole, "icon" },
        { SelectedIconRole, "selectedIcon" }, { SelectedRole, "selected" }, { BadgeRole, "badge" } };
}

void NavigationRailModel::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    emit locationChanged();
    emit dataChanged(index(0), index(rowCount() - 1), { SelectedRole });
}

void NavigationRailModel::setUnreadMessages(qint64 count)
{
    if (count == m_unreadMessages)
        return;
    m_unreadMessages = count;
    emit dataChanged(index(messagesRow), index(messagesRow), { BadgeRole });
}

} // namespace olvex

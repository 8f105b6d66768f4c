/*
 * Serves a fixed table of swipe actions as a read-only model. The rows do not change at run time,
 * so no change signals are needed; the view hands a row's choice number back to
 * ConversationsScreenModel::swipe.
 */
#include "swipe_action_list_model.h"

#include "conversations_screen_model.h"

#include <array>

namespace olvex {

namespace {

struct SwipeAction {
    const char *label;
    const char *icon;
    const char *color;
    ConversationsScreenModel::Action action;
};

// The order here is the order of the rows, and rowCount follows the array's size.
constexpr std::array<SwipeAction, 2> actions { {
    { "Archive", "archive", "#F59E0B", ConversationsScreenModel::Action::Archive },
    { "Delete", "delete", "#EF4444", ConversationsScreenModel::Action::Delete },
} };

} // namespace

int SwipeActionListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(actions.size());
}

QVariant SwipeActionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(actions.size()))
        return {};
    const SwipeAction &a = actions[size_t(index.row())];
    switch (role) {
    case LabelRole:
        return QString::fromLatin1(a.label);
    case IconRole:
        return QString::fromLatin1(a.icon);
    case ColorRole:
        return QString::fromLatin1(a.color);
    case ActionRole:
        // Passed as a plain number, the position in Action: Archive is 4 and Delete is 5.
        // Reordering that enum changes these values.
        return int(a.action);
    default:
        return {};
    }
}

QHash<int, QByteArray> SwipeActionListModel::roleNames() const
{
    // Named apart from a button's own icon and action, which the row's buttons also have.
    return { { LabelRole, "label" }, { IconRole, "symbol" }, { ColorRole, "tint" },
        { ActionRole, "choice" } };
}

} // namespace olvex

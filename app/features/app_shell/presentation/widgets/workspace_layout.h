#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace olvex {

// The sections of the desktop workspace; their names are part of the detail key.
enum class DesktopSection { Phone, Messages, Contacts, Recents, Voicemail, Settings };

QString sectionName(DesktopSection section);
// By a plain prefix of the path; anything unknown is the phone section.
DesktopSection resolveSection(const QString &path);

// The named path parameter as an integer; absent or not an integer gives none.
std::optional<qint64> parseId(const QVariantMap &pathParameters, const QString &name);
// The number after "/<segment>/" anywhere in the path.
std::optional<qint64> parseIdFromPath(const QString &path, const QString &segment);

// The items a location points at, each from its path parameter, else from the path.
struct WorkspaceIds {
    std::optional<qint64> conversation {};
    std::optional<qint64> contact {};
    std::optional<qint64> call {};
    std::optional<qint64> voicemail {};
};
WorkspaceIds workspaceIds(const QString &path, const QVariantMap &pathParameters);

// The width of the list pane, from the width the workspace is given.
int listWidth(DesktopSection section, double availableWidth);

// The id of the item the location selects in the section's own list, if any.
std::optional<qint64> selectedId(DesktopSection section, const WorkspaceIds &ids);

// The narrowest detail pane worth showing beside the list.
inline constexpr double minimumDetailWidth = 320;

// Which panes a workspace of this width shows. Both when the detail keeps its narrowest width
// beside the list; otherwise one at a time: the detail when the location has something for it
// (the dial card, a settings page, a selected item or a routed page), else the list to pick from.
enum class WorkspacePanes { Both, List, Detail };
WorkspacePanes workspacePanes(
    DesktopSection section, const QString &path, const WorkspaceIds &ids, double availableWidth);

// The identity of the detail pane: another key builds the detail afresh.
QString detailKey(DesktopSection section, const WorkspaceIds &ids);

// A conversation or call segment whose id is not a number: its detail is "Not found".
bool hasMalformedId(DesktopSection section, const QString &path);

// Whether the detail pane shows the routed page of the shell navigator.
bool showsRoutedChild(DesktopSection section, const QString &path);

} // namespace olvex

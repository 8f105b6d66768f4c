#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace olvex::runner {

// The scheme of links that open this application ("olvex://reset-password?token=…").
inline constexpr const char *appScheme = "olvex";

// The location to open at start, from the command line's arguments (program name first): the
// first argument that is a path with its query ("/reset-password?token=…") or a URL of the
// app's own scheme, as a router location. Others are not locations and are passed over.
std::optional<QString> launchLocation(const QStringList &arguments);

} // namespace olvex::runner

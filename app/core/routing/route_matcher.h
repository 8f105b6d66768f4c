#pragma once

#include "route.h"

#include <optional>

namespace olvex {

// One route of a matched chain, outermost first.
struct RouteMatch {
    const RouteDef *route = nullptr;
    QString matchedPath; // the part of the path this route matched, e.g. "/recents/call/7"
    QVariantMap pathParameters; // this route's and its parents'
    bool inShell = false; // belongs to a shell route's navigator
};

// A location split the way the router reads it. Query values are form-decoded.
struct ParsedLocation {
    QString location;
    QString path;
    QVariantMap query;
};

ParsedLocation parseLocation(const QString &location);

// The first chain of the table, in matching order, that matches the whole path; none when
// no route matches.
std::optional<QList<RouteMatch>> matchRoutes(const RouteTable &table, const QString &path);

} // namespace olvex

#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace olvex {

// How a page enters and leaves: the theme's page transition, or at once.
enum class RouteTransition { Standard, None };

// What a route builder sees of the location it builds for.
struct RouteContext {
    QString location; // as requested, with query
    QString path;
    QVariantMap pathParameters;
    QVariantMap query;
    QVariant extra;
};

// One entry of a route table. A child's path is relative to its parent's; a shell route
// has no path of its own and puts its children into a navigator of its own.
struct RouteDef {
    QString path {};
    QString title {};
    QUrl page {};
    RouteTransition transition = RouteTransition::Standard;
    // The screen's construction arguments, from the location alone.
    std::function<QVariantMap(const RouteContext &)> arguments {};
    QList<RouteDef> routes {};
    bool shell = false;
    // A root page that can open at any moment while the shell shows (a call's): it is loaded
    // ahead then, so that opening it only creates it.
    bool ahead = false;
};

using RouteTable = QList<RouteDef>;

} // namespace olvex

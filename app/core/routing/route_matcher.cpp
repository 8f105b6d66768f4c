/*
 * Splits a requested location into path and query, then finds the chain of table entries that
 * covers the whole path. matchRoutes cuts the path into segments, and matchLevel walks the table
 * depth first, calling itself for children and shells. The first full match in table order wins,
 * so a literal route must stand before a parameter route that would take the same segment. Matches
 * point into the table passed in, which must outlive them unchanged.
 */
#include "route_matcher.h"

#include <QStringList>

namespace olvex {

namespace {

QStringList segmentsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString decodeComponent(QString text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// position counts the segments the parents have taken. chain is written only on success, so a
// failed branch leaves nothing in it.
bool matchLevel(const RouteTable &routes, const QStringList &segments, qsizetype position,
    const QVariantMap &parameters, bool inShell, QList<RouteMatch> &chain)
{
    for (const RouteDef &route : routes) {
        if (route.shell) {
            QList<RouteMatch> below;
            // A shell takes no segments, so its children start at the same position.
            if (matchLevel(route.routes, segments, position, parameters, true, below)) {
                chain = { RouteMatch { &route, {}, parameters, false } };
                chain += below;
                return true;
            }
            continue;
        }
        const QStringList pattern = segmentsOf(route.path);
        if (position + pattern.size() > segments.size())
            continue;
        // Each route works on a copy, which keeps a failed attempt's parameters away from the next
        // sibling.
        QVariantMap own = parameters;
        bool matches = true;
        for (qsizetype i = 0; i < pattern.size() && matches; ++i) {
            const QString &part = pattern.at(i);
            const QString &segment = segments.at(position + i);
            if (part.startsWith(QLatin1Char(':')))
                own.insert(part.mid(1), decodeComponent(segment));
            else
                matches = part == segment;
        }
        if (!matches)
            continue;
        const qsizetype next = position + pattern.size();
        // For recents with a child call/:id, the path /recents/call/7 gives /recents, then
        // /recents/call/7 with id 7.
        const QString matched = QLatin1Char('/') + segments.mid(0, next).join(QLatin1Char('/'));
        RouteMatch self { &route, matched, own, inShell };
        if (next == segments.size()) {
            chain = { self };
            return true;
        }
        // If no child takes all the remaining segments, the loop goes on to the next sibling.
        QList<RouteMatch> below;
        if (matchLevel(route.routes, segments, next, own, inShell, below)) {
            chain = { self };
            chain += below;
            return true;
        }
    }
    return false;
}

} // namespace

ParsedLocation parseLocation(const QString &location)
{
    ParsedLocation parsed { location, location, {} };
    const qsizetype hash = parsed.path.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        parsed.path.truncate(hash);
    const qsizetype question = parsed.path.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        const QString query = parsed.path.mid(question + 1);
        parsed.path.truncate(question);
        for (const QString &pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            QString key = eq < 0 ? pair : pair.left(eq);
            QString value = eq < 0 ? QString() : pair.mid(eq + 1);
            // Plus becomes a space before percent decoding, so a%2Bb still yields a+b.
            key = decodeComponent(key.replace(QLatin1Char('+'), QLatin1Char(' ')));
            // The first value of a repeated key stays: a=1&a=2 gives 1.
            if (!parsed.query.contains(key))
                parsed.query.insert(key, decodeComponent(value.replace(QLatin1Char('+'), QLatin1Char(' '))));
        }
    }
    if (parsed.path.size() > 1 && parsed.path.endsWith(QLatin1Char('/')))
        parsed.path.chop(1);
    return parsed;
}

std::optional<QList<RouteMatch>> matchRoutes(const RouteTable &table, const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QLatin1String("//")))
        return std::nullopt;
    QList<RouteMatch> chain;
    if (matchLevel(table, segmentsOf(path), 0, {}, false, chain))
        return chain;
    return std::nullopt;
}

} // namespace olvex

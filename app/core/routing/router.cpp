/*
 * Turns locations into pages and places them on the root stack or on the stack inside a shell
 * page. go and push both call build, which follows the redirects, matches the path and makes one
 * page per matched route, or a single error page. The pages come out of build without a parent, so
 * the caller hands each to a stack or deletes it. Stack changes run inside applyChange, which
 * compares the location before and after.
 */
#include "router.h"

#include "page_stack.h"
#include "route_page.h"

namespace olvex {

namespace {
// Shared by all routers, so a second router gets shell@2 and does not reuse the first one's shell
// key.
int s_routers = 0;
int s_pushes = 0;
} // namespace

Router::Router(RouteTable table, Redirect redirect, PageStack *navigator, QObject *parent)
    : QObject(parent)
    , m_table(std::move(table))
    , m_redirect(std::move(redirect))
    , m_pages(navigator ? navigator : new PageStack(this))
    , m_shellKey(QStringLiteral("shell@%1").arg(++s_routers))
{
}

Router::~Router() = default;

// Follows up to five redirects; a sixth that still changes the location gives none, as does a
// return to one already seen (A to B to A). Without a redirect function the location comes back as
// it is.
std::optional<QString> Router::redirected(const QString &location) const
{
    QString current = location;
    QStringList seen { current };
    for (int redirects = 0; m_redirect; ++redirects) {
        const std::optional<QString> next = m_redirect(current);
        if (!next || *next == current)
            return current;
        if (redirects == redirectLimit || seen.contains(*next))
            return std::nullopt;
        current = *next;
        seen.append(current);
    }
    return current;
}

Router::Built Router::build(const QString &requested, const QVariant &extra, bool unique)
{
    const std::optional<QString> target = redirected(requested);
    const ParsedLocation parsed = parseLocation(target.value_or(requested));
    const auto chain = target ? matchRoutes(m_table, parsed.path) : std::nullopt;
    // Two pushes of /a get different keys, such as /a#1 and /a#2. go adds no suffix, so the same
    // path yields the same key again and its page can be kept.
    const QString suffix = unique ? QStringLiteral("#%1").arg(++s_pushes) : QString();

    Built built;
    if (!chain) {
        const RouteDef error { .page = errorPage, .arguments = [](const RouteContext &c) {
                                  return QVariantMap { { "message", errorPrefix + c.location } };
                              } };
        // The error names the location as requested, even when it was a redirect's target that
        // matched nothing.
        built.root.append(new RoutePage(this, QStringLiteral("error") + suffix, error,
            RouteContext { requested, parsed.path, {}, parsed.query, extra }, false));
        return built;
    }
    for (const RouteMatch &match : *chain) {
        RouteContext context { parsed.location, parsed.path, match.pathParameters, parsed.query, extra };
        const QString key = (match.route->shell ? m_shellKey : match.matchedPath) + suffix;
        auto *page = new RoutePage(this, key, *match.route, std::move(context), match.route->shell);
        (match.inShell ? built.shell : built.root).append(page);
    }
    return built;
}

void Router::applyChange(const std::function<void()> &change)
{
    const QString before = location();
    change();
    if (location() != before)
        emit locationChanged();
}

void Router::go(const QString &location, const QVariant &extra)
{
    Built built = build(location, extra, false);
    applyChange([&] {
        m_pages->replaceAll(built.root);
        // Looks for the shell in the stack itself, because a page kept under the same key may
        // stand there instead of the one just built.
        for (int i = 0; i < m_pages->count(); ++i) {
            if (PageStack *inner = m_pages->at(i)->pages())
                inner->replaceAll(built.shell);
        }
    });
}

void Router::push(const QString &location, const QVariant &extra)
{
    Built built = build(location, extra, true);
    RoutePage *top = m_pages->top();
    applyChange([&] {
        // With /recents and /recents/call/7 built for the shell, only the latter is pushed; the
        // other built pages are deleted below.
        if (!built.shell.isEmpty() && top && top->pages()) {
            // Into the shell navigator that is showing; the rest of the chain is already there.
            top->pages()->push(built.shell.takeLast());
            qDeleteAll(built.root);
            qDeleteAll(built.shell);
            return;
        }
        // root is never empty here: a matched chain starts with a root page, and a failed match
        // gives the error page. If the leaf has no stack, built.shell is empty, since shell pages
        // only follow a shell.
        RoutePage *leaf = built.root.takeLast();
        qDeleteAll(built.root);
        m_pages->push(leaf);
        if (leaf->pages())
            leaf->pages()->replaceAll(built.shell);
    });
}

void Router::pop()
{
    RoutePage *top = m_pages->top();
    if (!top)
        return;
    applyChange([&] {
        // The shell's own stack goes back first. Its last page is not popped; the whole shell
        // leaves instead if a root page lies beneath.
        if (top->pages() && top->pages()->count() > 1)
            top->pages()->pop();
        else if (m_pages->count() > 1)
            m_pages->pop();
    });
}

bool Router::canPop() const
{
    const RoutePage *top = m_pages->top();
    return m_pages->count() > 1 || (top && top->pages() && top->pages()->count() > 1);
}

RoutePage *Router::topPage() const
{
    RoutePage *top = m_pages->top();
    if (top && top->pages() && top->pages()->top())
        return top->pages()->top();
    return top;
}

QList<QUrl> Router::pagesAhead() const
{
    for (int i = 0; i < m_pages->count(); ++i) {
        if (!m_pages->at(i)->pages())
            continue;
        QList<QUrl> ahead;
        for (const RouteDef &route : m_table) {
            // A root page covering the shell makes the list empty, so nothing is loaded ahead
            // then.
            if (route.ahead && i == m_pages->count() - 1)
                ahead.append(route.page);
        }
        return ahead;
    }
    for (const RouteDef &route : m_table) {
        if (route.shell)
            return route.routes.isEmpty() ? QList<QUrl> { route.page }
                                          : QList<QUrl> { route.page, route.routes.first().page };
    }
    return {};
}

QString Router::location() const
{
    const RoutePage *top = topPage();
    return top ? top->location() : QString();
}

} // namespace olvex

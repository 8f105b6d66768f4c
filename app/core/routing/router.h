#pragma once

#include "route.h"
#include "route_matcher.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

Q_MOC_INCLUDE("core/routing/page_stack.h")
Q_MOC_INCLUDE("core/routing/route_page.h")

namespace olvex {

class PageStack;
class RoutePage;

// The application's URL router: a route table in matching order, one top-level redirect run
// before every navigation, and the root navigator's page stack (a shell route's page holds
// the stack of its own navigator).
class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("routers are made by the router provider")
    Q_PROPERTY(olvex::PageStack *pages READ pages CONSTANT)
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
public:
    // Answers the location to go to instead, or none to keep the requested one.
    using Redirect = std::function<std::optional<QString>(const QString &location)>;

    static constexpr int redirectLimit = 5;
    static inline const QString errorPrefix = QStringLiteral("Page not found: ");
    static inline const QUrl errorPage
        = QUrl(QStringLiteral("qrc:/qt/qml/Olvex/Core/routing/RouteErrorPage.qml"));

    // `navigator`: a root stack that outlives this router (pages with the keys a new router
    // builds are kept, with their screens); by default the router has a stack of its own.
    Router(RouteTable table, Redirect redirect, PageStack *navigator = nullptr, QObject *parent = nullptr);
    ~Router() override;

    PageStack *pages() const { return m_pages; }
    // The location of the page on top.
    QString location() const;

    // Replaces the whole navigation stack with the location's pages; no back entry.
    Q_INVOKABLE void go(const QString &location, const QVariant &extra = {});
    // Stacks the location's page above the current one, in the navigator it belongs to.
    Q_INVOKABLE void push(const QString &location, const QVariant &extra = {});
    // Goes back one page; nothing happens when no page lies beneath.
    Q_INVOKABLE void pop();
    Q_INVOKABLE bool canPop() const;

    // The page on top of the topmost navigator.
    RoutePage *topPage() const;
    // The screens the next step is expected to show, for loading ahead: with no shell in the
    // stack, the shell's own page and its first route's (signing in, or the start, leads there);
    // with the shell on top, the root pages marked `ahead`.
    QList<QUrl> pagesAhead() const;

signals:
    void locationChanged();

private:
    struct Built {
        QList<RoutePage *> root;
        QList<RoutePage *> shell; // for the shell page among `root`, if any
    };

    // The location after the redirect, or none when the redirects do not settle.
    std::optional<QString> redirected(const QString &location) const;
    Built build(const QString &location, const QVariant &extra, bool unique);
    void applyChange(const std::function<void()> &change);

    RouteTable m_table;
    Redirect m_redirect;
    PageStack *m_pages;
    QString m_shellKey; // a shell navigator of its own for every router
};

} // namespace olvex

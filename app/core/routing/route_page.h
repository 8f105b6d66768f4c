#pragma once

#include "route.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("core/routing/page_stack.h")
Q_MOC_INCLUDE("core/routing/router.h")

namespace olvex {

class PageStack;
class Router;

// One built page of a navigator: what the screen is and what it was built from. A page that
// a navigation keeps gets the new location's values; its screen follows them.
class RoutePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("pages are made by the router")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QUrl page READ page CONSTANT)
    Q_PROPERTY(bool animated READ animated CONSTANT)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QVariantMap pathParameters READ pathParameters NOTIFY changed)
    Q_PROPERTY(QVariantMap query READ query NOTIFY changed)
    Q_PROPERTY(QVariant extra READ extra NOTIFY changed)
    Q_PROPERTY(QVariantMap arguments READ arguments NOTIFY changed)
    Q_PROPERTY(olvex::PageStack *pages READ pages CONSTANT)
    Q_PROPERTY(olvex::Router *router READ router NOTIFY changed)
public:
    // `shell`: the page hosts a navigator of its own (`pages`).
    RoutePage(Router *router, QString key, const RouteDef &route, RouteContext context, bool shell);
    ~RoutePage() override;

    const QString &key() const { return m_key; }
    const QString &title() const { return m_title; }
    const QUrl &page() const { return m_page; }
    bool animated() const { return m_transition == RouteTransition::Standard; }
    RouteTransition transition() const { return m_transition; }
    const QString &location() const { return m_context.location; }
    const QString &path() const { return m_context.path; }
    const QVariantMap &pathParameters() const { return m_context.pathParameters; }
    const QVariantMap &query() const { return m_context.query; }
    const QVariant &extra() const { return m_context.extra; }
    const QVariantMap &arguments() const { return m_arguments; }
    PageStack *pages() const { return m_pages; }
    Router *router() const { return m_router; }

    // Takes the location values (and the router) of a page built for the same key.
    void takeValuesOf(const RoutePage &other);

signals:
    void changed();

private:
    QPointer<Router> m_router;
    QString m_key;
    QString m_title;
    QUrl m_page;
    RouteTransition m_transition;
    RouteContext m_context;
    QVariantMap m_arguments;
    PageStack *m_pages = nullptr;
};

} // namespace olvex

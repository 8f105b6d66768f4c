/*
 * Loads the QML files the router names before they are needed, and again whenever its location
 * changes. All triggers lead to load(), which waits until the object is complete and has an
 * engine, so properties may be set in any order.
 */
#include "pages_ahead.h"

#include "router.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace olvex {

PagesAhead::PagesAhead(QObject *parent)
    : QObject(parent)
{
}

void PagesAhead::setRouter(Router *router)
{
    if (router == m_router)
        return;
    // The old router's moves must no longer start a load here.
    if (m_router)
        disconnect(m_router, nullptr, this, nullptr);
    m_router = router;
    if (m_router)
        connect(m_router, &Router::locationChanged, this, &PagesAhead::load);
    emit routerChanged();
    load();
}

void PagesAhead::componentComplete()
{
    m_complete = true;
    load();
}

void PagesAhead::load()
{
    QQmlEngine *engine = qmlEngine(this);
    if (!m_complete || !engine)
        return;
    const QList<QUrl> urls = m_router ? m_router->pagesAhead() : QList<QUrl>();
    // An unchanged list keeps its components, so loads still under way are not started over.
    if (urls == m_urls)
        return;
    m_urls = urls;
    qDeleteAll(m_components);
    m_components.clear();
    // The engine keeps what was compiled once these are gone.
    for (const QUrl &url : urls)
        m_components.append(new QQmlComponent(engine, url, QQmlComponent::Asynchronous, this));
}

} // namespace olvex

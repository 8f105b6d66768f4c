#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlComponent;

namespace olvex {

class Router;

// Loads the screens the router expects next on the QML loader's thread while the user is still
// on this one: going there then only creates them, instead of first compiling them, and the
// plug-ins they import, on the UI thread.
class PagesAhead : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(olvex::Router *router READ router WRITE setRouter NOTIFY routerChanged)
public:
    explicit PagesAhead(QObject *parent = nullptr);

    Router *router() const { return m_router; }
    void setRouter(Router *router);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void routerChanged();

private:
    void load();

    QPointer<Router> m_router;
    bool m_complete = false;
    QList<QUrl> m_urls;
    QList<QQmlComponent *> m_components;
};

} // namespace olvex

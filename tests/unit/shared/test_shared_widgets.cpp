#include "core/state/provider_container.h"

#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(OlvexCorePlugin)
Q_IMPORT_QML_PLUGIN(OlvexSharedPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() { QQuickStyle::setStyle(QStringLiteral("Material")); }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        olvex::ProviderContainer::setCurrent(&m_container);
    }

private:
    olvex::ProviderContainer m_container;
};

QUICK_TEST_MAIN_WITH_SETUP(shared_widgets, Setup)
#include "test_shared_widgets.moc"

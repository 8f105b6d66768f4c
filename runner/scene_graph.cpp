#include "scene_graph.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace olvex::runner {

namespace {

bool hasGpuRenderNode()
{
#if defined(Q_OS_LINUX)
    return !QDir(QStringLiteral("/dev/dri"))
                .entryList({ QStringLiteral("renderD*") }, QDir::System)
                .isEmpty();
#else
    return true;
#endif
}

} // namespace

void chooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (!hasGpuRenderNode())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace olvex::runner

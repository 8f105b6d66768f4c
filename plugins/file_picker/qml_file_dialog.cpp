#include "qml_file_dialog.h"

#include <olvex/platform/plugin_registry.h>

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStandardPaths>
#include <olvex/platform/next_emission.h>

namespace olvex::plugins {

namespace {

// QtQuick.Dialogs' FileDialog.FileMode
constexpr int openFile = 0;
constexpr int openFiles = 1;

const QByteArray dialogSource = QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog {}\n");

// Material draws the dialog's own panel through a shadow layer, which the software renderer
// (a desktop without a GPU) leaves out: the names and buttons then stand over the page. A plain
// panel in the theme's dialog colour is drawn by every renderer.
const QByteArray panelSource = QByteArrayLiteral(
    "import QtQuick\nimport QtQuick.Controls.Material\n"
    "Rectangle { implicitWidth: 600; implicitHeight: 400; radius: 2\n"
    "  color: Material.dialogColor; border.width: 1; border.color: Material.dividerColor }\n");

// Where a first dialog opens: the user's pictures, else the home folder.
QUrl firstFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QUrl::fromLocalFile(!pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath());
}

// Qt Quick's view of the dialog just opened (a window keeps the views of all its dialogs).
QObject *openViewIn(QWindow *window)
{
    const auto objects = window->findChildren<QObject *>();
    const auto it = std::find_if(objects.rbegin(), objects.rend(), [](QObject *object) {
        return object->inherits("QQuickFileDialogImpl") && object->property("visible").toBool();
    });
    return it == objects.rend() ? nullptr : *it;
}

void givePlainPanel(QQmlEngine *engine, QObject *view)
{
    const auto *current = view ? view->property("background").value<QQuickItem *>() : nullptr;
    if (!view || (current && current->objectName() == QLatin1String(fileDialogPanelName)))
        return;
    QQmlComponent component(engine);
    component.setData(panelSource, QUrl());
    auto *panel = qobject_cast<QQuickItem *>(component.create());
    if (!panel)
        return; // the dialog still works, drawn as the style draws it
    panel->setObjectName(QString::fromLatin1(fileDialogPanelName));
    view->setProperty("background", QVariant::fromValue(panel));
}

platform::PluginError unavailable(const QString &why)
{
    return platform::PluginError(("file_picker: " + why).toStdString());
}

// Turns the dialog's two answers, or its loss with the window, into one outcome.
class DialogOutcome : public QObject {
    Q_OBJECT
signals:
    void finished(bool accepted);
public slots:
    void accept() { emit finished(true); }
    void reject() { emit finished(false); }
};

} // namespace

QCoro::Task<QList<QUrl>> QmlFileDialog::choose(FileDialogRequest request)
{
    QWindow *window = request.parent;
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!engine)
        throw unavailable(QStringLiteral("no window to show the file dialog in"));
    if (m_open)
        throw unavailable(QStringLiteral("a file dialog is already open"));

    if (!m_dialog || m_dialog->parent() != window) {
        delete m_dialog;
        QQmlComponent component(engine);
        component.setData(dialogSource, QUrl());
        m_dialog = component.createWithInitialProperties(
            { { QStringLiteral("parentWindow"), QVariant::fromValue(window) } });
        if (!m_dialog)
            throw unavailable(component.errorString());
        m_dialog->setObjectName(QString::fromLatin1(qmlFileDialogName));
        m_dialog->setParent(window);
    }
    QPointer<QObject> dialog = m_dialog;
    dialog->setProperty("title", request.title);
    dialog->setProperty("fileMode", request.multiple ? openFiles : openFile);
    dialog->setProperty("nameFilters",
        request.extensions.isEmpty()
            ? QStringList()
            : QStringList { QStringLiteral("Files (%1)").arg(request.patterns().join(u' ')) });

    dialog->setProperty("currentFolder", m_lastFolder.isEmpty() ? firstFolder() : m_lastFolder);

    DialogOutcome outcome;
    QObject::connect(dialog, SIGNAL(accepted()), &outcome, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), &outcome, SLOT(reject()));
    QObject::connect(dialog, SIGNAL(destroyed()), &outcome, SLOT(reject()));
    m_open = true;
    QMetaObject::invokeMethod(dialog, "open");
    givePlainPanel(engine, openViewIn(window));
    const bool accepted
        = (co_await platform::nextEmission(&outcome, &DialogOutcome::finished)).value_or(false);
    m_open = false;
    if (!accepted || !dialog)
        co_return QList<QUrl> {};
    const QList<QUrl> chosen = dialog->property("selectedFiles").value<QList<QUrl>>();
    if (!chosen.isEmpty())
        m_lastFolder = chosen.constFirst().adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    co_return chosen;
}

} // namespace olvex::plugins

#include "qml_file_dialog.moc"

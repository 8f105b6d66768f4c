#include "qml_file_dialog.h"

#include <olvex/platform/plugin_registry.h>

#include <QCoroSignal>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

namespace olvex::plugins {

namespace {

// QtQuick.Dialogs' FileDialog.FileMode
constexpr int openFile = 0;
constexpr int openFiles = 1;

const QByteArray dialogSource = QByteArrayLiteral("import QtQuick.Dialogs\nFileDialog {}\n");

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

    DialogOutcome outcome;
    QObject::connect(dialog, SIGNAL(accepted()), &outcome, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), &outcome, SLOT(reject()));
    QObject::connect(dialog, SIGNAL(destroyed()), &outcome, SLOT(reject()));
    m_open = true;
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(&outcome, &DialogOutcome::finished);
    m_open = false;
    co_return accepted && dialog ? dialog->property("selectedFiles").value<QList<QUrl>>() : QList<QUrl> {};
}

} // namespace olvex::plugins

#include "qml_file_dialog.moc"

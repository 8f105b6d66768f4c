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

QCoro::Task<QList<QUrl>> chooseQmlFiles(FileDialogRequest request)
{
    QWindow *window = request.parent;
    QQmlEngine *engine = window ? qmlEngine(window) : nullptr;
    if (!engine)
        throw unavailable(QStringLiteral("no window to show the file dialog in"));

    QQmlComponent component(engine);
    component.setData(dialogSource, QUrl());
    QVariantMap properties { { QStringLiteral("title"), request.title },
        { QStringLiteral("fileMode"), request.multiple ? openFiles : openFile },
        { QStringLiteral("parentWindow"), QVariant::fromValue(window) } };
    if (!request.extensions.isEmpty())
        properties.insert(QStringLiteral("nameFilters"),
            QStringList { QStringLiteral("Files (%1)").arg(request.patterns().join(u' ')) });
    QPointer<QObject> dialog = component.createWithInitialProperties(properties);
    if (!dialog)
        throw unavailable(component.errorString());
    dialog->setObjectName(QString::fromLatin1(qmlFileDialogName));
    dialog->setParent(window);

    DialogOutcome outcome;
    QObject::connect(dialog, SIGNAL(accepted()), &outcome, SLOT(accept()));
    QObject::connect(dialog, SIGNAL(rejected()), &outcome, SLOT(reject()));
    QObject::connect(dialog, SIGNAL(destroyed()), &outcome, SLOT(reject()));
    QMetaObject::invokeMethod(dialog, "open");
    const bool accepted = co_await qCoro(&outcome, &DialogOutcome::finished);

    QList<QUrl> urls;
    if (accepted && dialog)
        urls = dialog->property("selectedFiles").value<QList<QUrl>>();
    if (dialog)
        dialog->deleteLater();
    co_return urls;
}

} // namespace olvex::plugins

#include "qml_file_dialog.moc"

#include "task_failure.h"

#include <desktop_file_picker.h>
#include <private_bus.h>
#include <qml_file_dialog.h>

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using olvex::plugins::DesktopFilePicker;
using olvex::testing::PrivateBus;

// The file picker where no desktop portal runs: Qt Quick's dialog in the main window.
class TestFilePicker : public QObject {
    Q_OBJECT

    QQmlApplicationEngine m_engine;
    QPointer<QQuickWindow> m_window;
    PrivateBus m_bus; // no portal on it
    QTemporaryDir m_dir;
    std::unique_ptr<DesktopFilePicker> m_picker;

    QObject *dialog() const
    {
        return m_window->findChild<QObject *>(QString::fromLatin1(olvex::plugins::qmlFileDialogName));
    }

    int dialogViewCount() const
    {
        const auto objects = m_window->findChildren<QObject *>();
        return int(std::count_if(objects.begin(), objects.end(),
            [](QObject *object) { return object->inherits("QQuickFileDialogImpl"); }));
    }

    // The view of Qt Quick's own dialog, shown in the window's overlay.
    QObject *dialogView() const
    {
        const auto objects = m_window->findChildren<QObject *>();
        auto it = std::find_if(objects.begin(), objects.end(),
            [](QObject *object) { return object->inherits("QQuickFileDialogImpl") && object->property("visible").toBool(); });
        return it == objects.end() ? nullptr : *it;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.isRunning());
        m_engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 800; height: 600; visible: true }");
        QVERIFY(!m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        m_picker = std::make_unique<DesktopFilePicker>([this] { return m_window.data(); },
            m_bus.connect(QStringLiteral("picker")));
    }

    void dialogAnswersWithTheChosenFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void dialogAnswersWithTheChosenFile()
    {
        QFETCH(bool, accept);
        QFile file(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("call back at 5");
        file.close();
        auto picking = m_picker->pickFiles(QStringLiteral("Attach files"), { QStringLiteral("txt"), QStringLiteral("pdf") },
            true, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 5000);
        QCOMPARE(dialog()->property("title").toString(), QStringLiteral("Attach files"));
        QCOMPARE(dialog()->property("fileMode").toInt(), 1); // several files
        const QString filter = dialog()->property("nameFilters").toStringList().join(u';');
        QVERIFY2(filter.contains("*.txt") && filter.contains("*.PDF"), qPrintable(filter));

        // Play the user on the dialog's own view: pick the file, press Open (or Cancel).
        QObject *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = dialogView()), 5000);
        QCOMPARE(dialogViewCount(), 1); // reused, not piled up pick after pick
        if (accept)
            QVERIFY(view->setProperty("selectedFile", QUrl::fromLocalFile(file.fileName())));
        QMetaObject::invokeMethod(view, accept ? "accept" : "reject");
        QTRY_VERIFY_WITH_TIMEOUT(picking.isReady(), 5000);
        const auto files = QCoro::waitFor(picking);
        if (!accept) {
            QVERIFY(files.isEmpty());
            return;
        }
        QCOMPARE(files.size(), 1);
        QCOMPARE(files[0].name, QStringLiteral("notes.txt"));
        QCOMPARE(files[0].bytes, QByteArray("call back at 5"));
        QCOMPARE(files[0].size, qint64(14));
    }

    void withoutWindowPickingFails()
    {
        DesktopFilePicker picker([] { return nullptr; }, m_bus.connect(QStringLiteral("windowless")));
        const QString failure = failureOf(picker.pickFiles(QStringLiteral("Attach"), {}, false, 1000));
        QVERIFY2(failure.startsWith(QStringLiteral("file_picker:")), qPrintable(failure));
    }
};

QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"

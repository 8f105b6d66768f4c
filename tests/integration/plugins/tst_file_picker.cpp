/*
 * Exercises the file picker along both of its routes, playing the part of the user and of the
 * desktop. On a private bus without a portal the picker falls back to Qt Quick's dialog, whose
 * view the tests find in the window's object tree and operate by property and method name. On
 * other private buses a fake portal records the request and replies when the test says so, stays
 * silent, or reports failure. A pick is started first and awaited last, because it cannot finish
 * until the test has acted on the dialog or the portal.
 */
#include <olvex/test/settle.h>

#include <desktop_file_picker.h>
#include <private_bus.h>
#include <qml_file_dialog.h>

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using olvex::testing::failureOf;

using olvex::plugins::DesktopFilePicker;
using olvex::testing::PrivateBus;

// xdg-desktop-portal's FileChooser as a desktop serves it: answers OpenFile with the request
// path, and leaves the dialog's outcome to the test.
class FakeFileChooser : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
public:
    // Path of the latest request, empty until OpenFile has been called; tests wait on it to know
    // that the call has arrived.
    QString handle;
    QString title;
    QVariantMap options;
    bool silent = false; // takes OpenFile and never answers it, as a hung portal does

    bool registerOn(QDBusConnection bus)
    {
        m_bus = bus;
        // The object is registered before the service name, so a client that sees the name finds
        // the object behind it. Only slots marked scriptable are exported.
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                   QDBusConnection::ExportScriptableSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // Ends the request with the portal's Response signal, sent from the request's own path, so
    // OpenFile must have set the handle first. Code 0 means chosen, 1 cancelled by the user and 2
    // ended in some other way.
    void respond(uint code, const QStringList &uris)
    {
        QDBusMessage response = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << QVariantMap { { QStringLiteral("uris"), uris } };
        m_bus.send(response);
    }

public slots:
    Q_SCRIPTABLE QDBusObjectPath OpenFile(
        const QString &parentWindow, const QString &dialogTitle, const QVariantMap &dialogOptions)
    {
        Q_UNUSED(parentWindow);
        // A delayed reply makes Qt discard the return value, so the caller gets no answer. The
        // fields below are still filled in, which lets the test see that the request came.
        if (silent)
            setDelayedReply(true);
        title = dialogTitle;
        options = dialogOptions;
        // The path follows the portal's rule, which lets a client work it out and listen before it
        // calls. A sender :1.42 with the token t7 loses its colon, has its dot replaced, and gives
        // a path ending in request/1_42/t7.
        handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                     .arg(message().service().mid(1).replace(u'.', u'_'),
                         dialogOptions.value(QStringLiteral("handle_token")).toString());
        return QDBusObjectPath(handle);
    }

private:
    // QDBusConnection has no default constructor, so a placeholder stands here until registerOn
    // stores the real bus.
    QDBusConnection m_bus { QString() };
};

// The file picker: the desktop portal where one runs, Qt Quick's dialog in the main window
// where none does.
class TestFilePicker : public QObject {
    Q_OBJECT

    QTemporaryDir m_home; // the user's home, with a Pictures folder
    QQmlApplicationEngine m_engine;
    // Turns null by itself if the engine destroys the window, so the pickers' window callbacks
    // then answer null and not a dangling pointer.
    QPointer<QQuickWindow> m_window;
    PrivateBus m_bus; // no portal on it
    QTemporaryDir m_dir;
    std::unique_ptr<DesktopFilePicker> m_picker;

    QObject *dialog() const
    {
        return m_window->findChild<QObject *>(QString::fromLatin1(olvex::plugins::qmlFileDialogName));
    }

    // Counts hidden views as well as the visible one, which is what shows whether a view was
    // reused or a new one created.
    int dialogViewCount() const
    {
        const auto objects = m_window->findChildren<QObject *>();
        return int(std::count_if(objects.begin(), objects.end(),
            [](QObject *object) { return object->inherits("QQuickFileDialogImpl"); }));
    }

    // The view of Qt Quick's own dialog, shown in the window's overlay.
    QObject *dialogView() const
    {
        // The view's class is private to Qt, so it is recognised by class name. Views that were
        // closed remain in the tree, hence the test for visible; the result is null when no dialog
        // is showing.
        const auto objects = m_window->findChildren<QObject *>();
        auto it = std::find_if(objects.begin(), objects.end(), [](QObject *object) {
            return object->inherits("QQuickFileDialogImpl") && object->property("visible").toBool();
        });
        return it == objects.end() ? nullptr : *it;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_bus.isRunning());
        // Set before the standard folders are first asked for, so that the Pictures folder comes
        // from the temporary home and not from the settings of whoever runs the test.
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")).toUtf8());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Pictures")));
        // The application's style, over a page of a colour no dialog has.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        // Loaded after the style is set, because Qt Quick Controls settles its style when it is
        // first imported. The page colour is the one the opacity check searches for.
        m_engine.loadData("import QtQuick\nimport QtQuick.Controls\n"
                          "ApplicationWindow { width: 800; height: 600; visible: true; color: '#FF00FF' }");
        QVERIFY(!m_engine.rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine.rootObjects().constFirst());
        QVERIFY(m_window);
        m_picker = std::make_unique<DesktopFilePicker>(
            [this] { return m_window.data(); }, m_bus.connect(QStringLiteral("picker")));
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
        // The pick is only started here. Awaiting it now would block, as nobody has answered the
        // dialog yet.
        auto picking = m_picker->pickFiles(
            QStringLiteral("Attach files"), { QStringLiteral("txt"), QStringLiteral("pdf") }, true, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog(), 5000);
        QCOMPARE(dialog()->property("title").toString(), QStringLiteral("Attach files"));
        QCOMPARE(dialog()->property("fileMode").toInt(), 1); // several files
        const QString filter = dialog()->property("nameFilters").toStringList().join(u';');
        // The extension was passed as pdf, so finding *.PDF shows that upper-case file names are
        // offered too.
        QVERIFY2(filter.contains("*.txt") && filter.contains("*.PDF"), qPrintable(filter));

        // Play the user on the dialog's own view: pick the file, press Open (or Cancel).
        QObject *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = dialogView()), 5000);
        // On the second row the view of the first is still in the tree, so a picker that made a
        // new one each time would give 2.
        QCOMPARE(dialogViewCount(), 1); // reused, not piled up pick after pick
        if (accept)
            QVERIFY(view->setProperty("selectedFile", QUrl::fromLocalFile(file.fileName())));
        QMetaObject::invokeMethod(view, accept ? "accept" : "reject");
        // Checked before waitFor, so a pick that never ends fails after five seconds and does not
        // hang the run.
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

    // Without a portal the dialog stands on a panel of its own, whatever the renderer, and opens
    // in the user's pictures the first time, then where the last file was picked.
    void ownDialogIsOpaqueAndOpensInTheUsersFolders()
    {
        const QString pictures = QDir(m_home.filePath(QStringLiteral("Pictures"))).canonicalPath();
        // Confirms that the temporary home took effect. Both sides are canonical paths, since a
        // temporary folder may be reached through a symbolic link.
        QCOMPARE(QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).canonicalPath(),
            pictures);
        QDir(m_dir.path()).mkpath(QStringLiteral("shots"));
        QFile file(m_dir.filePath(QStringLiteral("shots/card.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        // A picker of its own, as the shared one may already remember a folder from an earlier
        // case.
        DesktopFilePicker picker(
            [this] { return m_window.data(); }, m_bus.connect(QStringLiteral("first-pick")));
        const auto folderOf = [](QObject *view) {
            return QDir(view->property("currentFolder").toUrl().toLocalFile()).canonicalPath();
        };
        // The first round expects Pictures. It ends by choosing shots/card.png, so the second
        // round of the same picker expects the shots folder.
        for (const QString &expected :
            { pictures, QDir(m_dir.filePath(QStringLiteral("shots"))).canonicalPath() }) {
            auto picking = picker.pickFiles(QStringLiteral("Attach"), {}, false, 1000);
            QObject *view = nullptr;
            // Visible alone is too early: opened turns true once the opening transition is over,
            // and until then the panel may be partly transparent in the grabbed picture.
            QTRY_VERIFY_WITH_TIMEOUT((view = dialogView()) && view->property("opened").toBool(), 5000);
            // A failed check returns from the function; the guard then cancels the dialog so that
            // it does not stay open over later cases. It is dismissed before the dialog is
            // accepted.
            auto close
                = qScopeGuard([view] { QMetaObject::invokeMethod(view, "reject"); }); // when a check fails
            QCOMPARE(folderOf(view), expected);

            // Not one pixel of the page shows through the dialog.
            const auto *panel = view->property("background").value<QQuickItem *>();
            QVERIFY(panel);
            // The panel's rectangle in window coordinates, drawn in by 4 pixels a side to keep
            // clear of its edges and clipped to what the window can show. The size check that
            // follows stops an empty area from passing as opaque.
            const QRect area = panel->mapRectToScene(panel->boundingRect())
                                   .toAlignedRect()
                                   .adjusted(4, 4, -4, -4)
                                   .intersected(QRect(QPoint(0, 0), m_window->size()));
            QVERIFY(area.width() > 200 && area.height() > 200);
            const QImage shot = m_window->grabWindow();
            int showing = 0;
            // Samples every second pixel in both directions, a quarter of the area; each match
            // adds 1.
            for (int y = area.top(); y <= area.bottom(); y += 2)
                for (int x = area.left(); x <= area.right(); x += 2)
                    showing += shot.pixelColor(x, y) == QColor("#FF00FF");
            QVERIFY2(
                showing == 0, qPrintable(QStringLiteral("%1 pixels of the page show through").arg(showing)));

            QVERIFY(view->setProperty("selectedFile", QUrl::fromLocalFile(file.fileName())));
            close.dismiss();
            QMetaObject::invokeMethod(view, "accept");
            QTRY_VERIFY_WITH_TIMEOUT(picking.isReady(), 5000);
            QCOMPARE(QCoro::waitFor(picking).size(), 1);
        }
    }

    void portalAnswersWhereOneRuns_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("files");
        QTest::newRow("chosen") << 0u << 2;
        QTest::newRow("cancelled") << 1u << 0;
    }

    void portalAnswersWhereOneRuns()
    {
        QFETCH(uint, code);
        QFETCH(int, files);
        // A bus of its own, because the shared one has to stay without a portal for the dialog
        // cases.
        PrivateBus bus;
        FakeFileChooser portal;
        QVERIFY(portal.registerOn(bus.connect(QStringLiteral("portal"))));
        DesktopFilePicker picker([this] { return m_window.data(); }, bus.connect(QStringLiteral("client")));
        QStringList uris;
        for (const QString &name : { QStringLiteral("a.pdf"), QStringLiteral("b.pdf") }) {
            QFile file(m_dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each file contains its own name, so the joined contents show which files were read
            // and in what order.
            file.write(name.toUtf8());
            uris << QUrl::fromLocalFile(file.fileName()).toString();
        }

        // The picker is a parameter and not a capture: the lambda object is gone at the end of
        // this statement while its coroutine is still suspended, and only parameters are copied
        // into the coroutine's frame. Exceptions become text, so a failed pick shows up in the
        // comparison below.
        auto picking = [](DesktopFilePicker *p) -> QCoro::Task<QString> {
            try {
                const QStringList extensions { QStringLiteral("pdf") };
                const auto picked = co_await p->pickFiles(QStringLiteral("Attach"), extensions, true, 1000);
                QStringList contents;
                for (const auto &file : picked)
                    contents << QString::fromUtf8(file.bytes);
                co_return contents.join(u',');
            } catch (const std::exception &e) {
                co_return QStringLiteral("failed: ") + QString::fromUtf8(e.what());
            }
        }(&picker);
        QTRY_VERIFY_WITH_TIMEOUT(!portal.handle.isEmpty(), 5000);
        QCOMPARE(portal.title, QStringLiteral("Attach"));
        QCOMPARE(portal.options.value(QStringLiteral("multiple")).toBool(), true);
        // The portal expects an array of filters, each a name with a list of kind and pattern
        // pairs. D-Bus is strictly typed, so the signature is compared and not just the presence
        // of the option.
        QCOMPARE(portal.options.value(QStringLiteral("filters")).value<QDBusArgument>().currentSignature(),
            QStringLiteral("a(sa(us))"));

        // The same two uris go out with the cancelled code, so the empty outcome must come from
        // the code and not from an empty list.
        portal.respond(code, uris);
        QTRY_VERIFY_WITH_TIMEOUT(picking.isReady(), 5000);
        const QString outcome = QCoro::waitFor(picking);
        QCOMPARE(outcome, files ? QStringLiteral("a.pdf,b.pdf") : QString());
        QVERIFY(!dialogView()); // the portal's dialog, not ours
    }

    // A portal that does not take the request in time, or cannot show its dialog, leaves the
    // pick to our own dialog, so that attaching always works.
    void portalThatCannotServeLeavesItToOurDialog_data()
    {
        QTest::addColumn<bool>("silent");
        // The silent portal is given up after the picker's time limit; the other one takes the
        // request and then ends it with code 2.
        QTest::newRow("never answers") << true;
        QTest::newRow("ends the request") << false;
    }
    void portalThatCannotServeLeavesItToOurDialog()
    {
        QFETCH(bool, silent);
        PrivateBus bus;
        FakeFileChooser portal;
        portal.silent = silent;
        QVERIFY(portal.registerOn(bus.connect(QStringLiteral("portal"))));
        // A limit of 300 ms for the portal's answer keeps the fallback well inside the three
        // seconds the test waits for the dialog.
        DesktopFilePicker picker([this] { return m_window.data(); }, bus.connect(QStringLiteral("client")),
            std::chrono::milliseconds(300));
        auto picking = picker.pickFiles(QStringLiteral("Attach"), {}, false, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!portal.handle.isEmpty(), 5000);
        if (!silent)
            portal.respond(2, {});
        QObject *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = dialogView()), 3000);
        QMetaObject::invokeMethod(view, "reject");
        QTRY_VERIFY_WITH_TIMEOUT(picking.isReady(), 5000);
        // Cancelling the fallback dialog gives an empty list, not an error.
        QVERIFY(QCoro::waitFor(picking).isEmpty());
    }

    void withoutWindowPickingFails()
    {
        // With neither a portal on the bus nor a window to hold the dialog, the pick must fail
        // with an error, which callers can tell from a cancelled pick.
        DesktopFilePicker picker([] { return nullptr; }, m_bus.connect(QStringLiteral("windowless")));
        const QString failure = failureOf(picker.pickFiles(QStringLiteral("Attach"), {}, false, 1000));
        QVERIFY2(failure.startsWith(QStringLiteral("file_picker:")), qPrintable(failure));
    }
};

// A full GUI application is needed here, since the cases show a window and grab its pixels.
QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"

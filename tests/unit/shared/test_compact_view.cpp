#include "core/platform/platform.h"
#include "shared/layout/compact_view_notifier.h"

#include <settings_preferences.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OlvexCorePlugin)
Q_IMPORT_QML_PLUGIN(OlvexSharedPlugin)

using namespace olvex;

namespace {

const QString key = QString::fromLatin1(CompactViewNotifier::preferenceKey);

// One run of the application: its preferences file read afresh, its own container.
struct Run {
    explicit Run(const QString &file)
        : preferences(std::make_shared<plugins::SettingsPreferences>(file))
    {
        registry.registerPlugin<platform::Preferences>(preferences);
        Platform::setRegistry(&registry);
        ProviderContainer::setCurrent(&container);
    }
    ~Run()
    {
        Platform::setRegistry(nullptr);
        ProviderContainer::setCurrent(nullptr);
    }
    CompactViewNotifier &flag() { return container.read(compactViewProvider); }
    // The flag once its asynchronous load has run.
    CompactViewNotifier &loadedFlag()
    {
        CompactViewNotifier &f = flag();
        if (!QTest::qWaitFor([&] { return !f.state().isLoading(); }, 1000))
            qWarning("the compact-view flag did not load");
        return f;
    }

    std::shared_ptr<plugins::SettingsPreferences> preferences;
    platform::PluginRegistry registry;
    ProviderContainer container;
};

} // namespace

class TestCompactView : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void firstStartIsTheFrameAndAToggleIsTheNextStartsView()
    {
        const QString file = m_dir.filePath("restart.ini");
        {
            Run first(file);
            CompactViewNotifier &flag = first.flag();
            QVERIFY(flag.state().isLoading());
            QVERIFY(!flag.compact());
            QTRY_VERIFY(flag.loaded());
            QVERIFY(!flag.compact());
            QVERIFY(!first.preferences->value(key).isValid()); // loading writes nothing
            flag.toggle();
            QVERIFY(flag.compact());
        }
        Run next(file);
        QCOMPARE(next.preferences->value(key), QVariant(true));
        QVERIFY(next.loadedFlag().compact());
    }

    // Only a stored boolean counts; anything else fails the load, reads as off, and a toggle
    // then turns the view on and stores a real boolean.
    void storedValueDecidesTheLoad_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("compact");
        QTest::newRow("true") << QVariant(true) << true << true;
        QTest::newRow("false") << QVariant(false) << true << false;
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false << false;
        QTest::newRow("number 1") << QVariant(1) << false << false;
    }
    void storedValueDecidesTheLoad()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, loaded);
        QFETCH(bool, compact);
        Run run(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ini"));
        run.preferences->setValue(key, stored);
        CompactViewNotifier &flag = run.loadedFlag();
        QCOMPARE(flag.loaded(), loaded);
        QCOMPARE(flag.state().kind == AsyncValue<bool>::Kind::Error, !loaded);
        QCOMPARE(flag.compact(), compact);
        flag.toggle();
        QCOMPARE(flag.compact(), !compact);
        QCOMPARE(run.preferences->value(key), QVariant(!compact));
    }

    // "Expand" turns off only a loaded true; otherwise it neither signals nor stores.
    void expandActsOnlyOnALoadedTrue_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("waitForLoad");
        QTest::addColumn<bool>("acts");
        QTest::newRow("loaded true") << QVariant(true) << true << true;
        QTest::newRow("already false") << QVariant(false) << true << false;
        QTest::newRow("nothing stored") << QVariant() << true << false;
        QTest::newRow("failed") << QVariant(QStringLiteral("yes")) << true << false;
        QTest::newRow("still loading") << QVariant(true) << false << false;
    }
    void expandActsOnlyOnALoadedTrue()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, waitForLoad);
        QFETCH(bool, acts);
        Run run(m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ini"));
        if (stored.isValid())
            run.preferences->setValue(key, stored);
        CompactViewNotifier &flag = waitForLoad ? run.loadedFlag() : run.flag();
        const bool wasLoading = flag.state().isLoading();
        QSignalSpy changed(&flag, &CompactViewNotifier::stateChanged);
        flag.setCompact(false);
        QCOMPARE(changed.count(), acts ? 1 : 0);
        QCOMPARE(flag.state().isLoading(), wasLoading);
        QVERIFY(!flag.compact());
        QCOMPARE(run.preferences->value(key), acts ? QVariant(false) : stored);
    }

    // QML's CompactView is the container's notifier, so what the toggle flips is what the
    // shell reads.
    void qmlSingletonIsTheContainersFlag()
    {
        Run run(m_dir.filePath("qml.ini"));
        CompactViewNotifier &flag = run.loadedFlag();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Olvex.Shared\n"
                          "QtObject { readonly property bool compact: CompactView.compact\n"
                          "           function toggle() { CompactView.toggle() } }",
            QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("compact"), QVariant(false));
        QMetaObject::invokeMethod(view.get(), "toggle");
        QVERIFY(flag.compact());
        QCOMPARE(view->property("compact"), QVariant(true));
        flag.setCompact(false);
        QCOMPARE(view->property("compact"), QVariant(false));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestCompactView)
#include "test_compact_view.moc"

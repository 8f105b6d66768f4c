/*
 * Evaluates QML expressions against a freshly made SettingsController and checks the values they
 * give. The QML types are registered once, before the first row. Each row then makes its own
 * engine and controller, exposes the controller as a context property and evaluates one
 * expression, so no state passes between rows.
 */
#include "features/settings/presentation/providers/settings_controller.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QTest>

// Qt's build tools generate a function of this name for a QML module; declaring it here lets the
// test register the types without an import.
void qml_register_types_Olvex_Settings();

using namespace olvex;

// What the settings screens will bind to: the state and its values are readable from QML,
// with the defaults that apply while nothing is loaded.
class TestSettingsStateQml : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qml_register_types_Olvex_Settings(); }

    void freshStateReadsFromQml_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("not loading") << "controller.state.isLoading" << QVariant(false);
        QTest::newRow("no preferences") << "controller.state.hasPreferences" << QVariant(false);
        QTest::newRow("sound on by default") << "controller.state.preferences.sound" << QVariant(true);
        QTest::newRow("auto-answer off by default")
            << "controller.state.preferences.autoAnswer" << QVariant(false);
        QTest::newRow("default ringtone") << "controller.state.preferences.ringtone" << QVariant("default");
        QTest::newRow("no sessions") << "controller.state.sessions.length" << QVariant(0);
    }

    void freshStateReadsFromQml()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        QQmlEngine engine;
        SettingsController controller(nullptr);
        engine.rootContext()->setContextProperty(QStringLiteral("controller"), &controller);
        QQmlExpression read(engine.rootContext(), nullptr, expression);
        const QVariant result = read.evaluate();
        QVERIFY2(!read.hasError(), qPrintable(read.error().toString()));
        // Both sides are compared as text, so it does not matter which number type QML returns for
        // the list length.
        QCOMPARE(result.toString(), value.toString());
    }
};

QTEST_GUILESS_MAIN(TestSettingsStateQml)
#include "test_settings_state_qml.moc"

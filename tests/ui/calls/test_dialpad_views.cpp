/*
 * Renders the two dial pads of Olvex.Calls in one window and clicks their keys by object name.
 * Both pads append to the same string in the QML root, and the tests read it back as a property,
 * so what is compared is what a user of the signal would receive. Each test builds its own window
 * and therefore starts with an empty string. The style and the current provider container are set
 * once, before the first window exists.
 */
#include "core/state/provider_container.h"

#include <olvex/test/quick_window.h>

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(OlvexCorePlugin)
Q_IMPORT_QML_PLUGIN(OlvexSharedPlugin)
Q_IMPORT_QML_PLUGIN(OlvexCallsPlugin)

using namespace olvex::testing;

namespace {

// A pad of each kind; every key pressed is appended to `typed`, as a dialler would.
struct Pads : QuickWindow {
    // The bytes are pasted unchanged into the body of DialpadWidget, so they must be valid QML
    // bindings; several are joined by semicolons, and an empty value leaves the defaults. The
    // second pad follows only the compact flag.
    explicit Pads(const QByteArray &padProperties)
        : QuickWindow(R"(
            import QtQuick
            import QtQuick.Controls.Material
            import Olvex.Calls
            import Olvex.Shared
            ApplicationWindow {
                property string typed
                property int closed: 0
                width: 400; height: 900; visible: true
                color: AppTheme.colors.pageBackground
                Column {
                    width: parent.width
                    spacing: 8
                    DialpadWidget {
                        id: pad
                        width: parent.width
                        )"
            + padProperties + R"(
                        onDigitPressed: (key) => typed += key
                    }
                    DtmfDialpad {
                        width: parent.width
                        compact: pad.compact
                        onDigitPressed: (key) => typed += key
                        onClose: closed++
                    }
                }
            })")
    {
    }
    QString typed() const { return window->property("typed").toString(); }
    int closed() const { return window->property("closed").toInt(); }
};

} // namespace

class TestDialpadViews : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        olvex::ProviderContainer::setCurrent(&m_container);
    }
    // Takes the pointer back before the member it refers to is destroyed with the test object.
    void cleanupTestCase() { olvex::ProviderContainer::setCurrent(nullptr); }

    void everyKeyReportsItsOwnText()
    {
        Pads pads("");
        const QString keys = QStringLiteral("123456789*0#");
        // The order of the clicks is the expected text, so a silent, doubled or swapped key shows
        // up in the final comparison.
        for (const QChar k : keys)
            QVERIFY2(pads.click(QStringLiteral("dialpadKey_") + k), qPrintable(QString(k)));
        QCOMPARE(pads.typed(), keys);
    }

    void inCallKeypadSendsKeysAndCloses()
    {
        Pads pads("");
        QVERIFY(pads.click("dtmfKey_#"));
        QVERIFY(pads.click("dtmfKey_0"));
        QCOMPARE(pads.typed(), QString("#0"));
        // Sending keys must leave the keypad open; only the close button raises the count.
        QCOMPARE(pads.closed(), 0);
        QVERIFY(pads.click("dtmfClose"));
        QCOMPARE(pads.closed(), 1);
    }

    // Not a check: pictures of the pads to look at (OLVEX_SCREENSHOT_DIR, under Xvfb).
    void shots()
    {
        for (const bool dark : { false, true }) {
            for (const QByteArray &size :
                { QByteArray(""), QByteArray("compact: true"), QByteArray("ultraCompact: true") }) {
                Pads pads(size);
                // Evaluated in the context of the window's own document, where its imports make
                // ThemeMode known.
                QQmlExpression(qmlContext(pads.window), pads.window,
                    dark ? QStringLiteral("ThemeMode.mode = ThemeMode.Dark")
                         : QStringLiteral("ThemeMode.mode = ThemeMode.Light"))
                    .evaluate();
                QTest::qWait(300);
                // The text before the colon names the size: "compact: true" in the dark theme
                // gives "dialpad-dark-compact".
                pads.saveShot(QStringLiteral("dialpad-%1-%2")
                                  .arg(dark ? "dark" : "light",
                                      size.isEmpty() ? "full" : QString(size).section(':', 0, 0)));
            }
        }
    }

    void lettersOnlyInTheFullSize_data()
    {
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("letters");
        QTest::addColumn<qreal>("diameter");
        QTest::newRow("full") << QByteArray("") << true << 72.0;
        QTest::newRow("compact") << QByteArray("compact: true") << false << 52.0;
        QTest::newRow("ultra-compact") << QByteArray("ultraCompact: true") << false << 44.0;
        // With both flags set the smaller size wins: 44, not 52.
        QTest::newRow("both flags") << QByteArray("compact: true; ultraCompact: true") << false << 44.0;
    }
    void lettersOnlyInTheFullSize()
    {
        QFETCH(QByteArray, properties);
        QFETCH(bool, letters);
        QFETCH(qreal, diameter);
        Pads pads(properties);
        QCOMPARE(pads.find("dialpadLetters_0") != nullptr, letters);
        // Key 1 carries no letters at any size, while key 0 has its "+" in the full one.
        QCOMPARE(pads.find("dialpadLetters_1"), nullptr);
        if (letters)
            QCOMPARE(pads.text("dialpadLetters_0"), QString("+"));
        QCOMPARE(pads.find("dialpadKey_5")->width(), diameter);
        // A plain click on 0 types the digit, never the "+" printed below it.
        QVERIFY(pads.click("dialpadKey_0"));
        QCOMPARE(pads.typed(), QString("0"));
    }

private:
    olvex::ProviderContainer m_container;
};

QTEST_MAIN(TestDialpadViews)
#include "test_dialpad_views.moc"

// The app's QML takes its colours from the theme, so that a theme change is one file.
#include "qml_colour_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

using olvex::source_rules::hexColoursIn;

// Tries hexColoursIn on short samples, then applies it to the QML and script files below app,
// leaving out the theme directory. The second part needs OLVEX_SOURCE_DIR to name the source root.
class TstQmlColours : public QObject {
    Q_OBJECT

private slots:
    void scanner_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QList<int>>("lines");
        const QList<int> none;
        QTest::newRow("rrggbb") << "Rectangle {\n    color: \"#0066FF\"\n}" << QList<int> { 2 };
        QTest::newRow("rgb, lower case") << "color: \"#fff\"" << QList<int> { 1 };
        QTest::newRow("aarrggbb") << "color: \"#99000000\"" << QList<int> { 1 };
        QTest::newRow("single quotes") << "color: '#EF4444'" << QList<int> { 1 };
        // Two colours on one line give a single entry, because lines are reported and not
        // literals.
        QTest::newRow("in a script") << "function tone() {\n    return dark ? \"#111\" : \"#EEEEEE\";\n}"
                                     << QList<int> { 2 };
        QTest::newRow("in a list") << "property var p: [\"#DCEBFF\",\n    \"#E4F6E8\"]"
                                   << QList<int> { 1, 2 };
        // Unescaped, the text literal is "say \"hi\"". If its inner quotes ended it, the scanner
        // would lose step with the quotes and could miss the colour that follows.
        QTest::newRow("after an escaped quote")
            << "text: \"say \\\"hi\\\"\"; color: \"#123456\"" << QList<int> { 1 };
        QTest::newRow("after a multi-line comment") << "/* a\n b */\ncolor: \"#ABCDEF\"" << QList<int> { 3 };
        // Not a hex colour.
        QTest::newRow("theme role") << "color: AppTheme.colors.primary" << none;
        QTest::newRow("named colour") << "color: \"white\"; border.color: \"transparent\"" << none;
        QTest::newRow("rgba") << "color: Qt.rgba(0, 0, 0, 0.6)" << none;
        QTest::newRow("hash in a text") << "text: \"Line #1\"; key: \"#\"" << none;
        // These have 2, 5 and 7 digits; the pattern accepts 3, 6, 8, 9 or 12.
        QTest::newRow("wrong length") << "text: \"#12\"; other: \"#12345\"; more: \"#1234567\"" << none;
        QTest::newRow("not hex") << "text: \"#GGHHII\"" << none;
        QTest::newRow("line comment") << "color: x // was \"#0066FF\"" << none;
        QTest::newRow("block comment") << "/* \"#0066FF\" */ color: x" << none;
    }
    void scanner()
    {
        QFETCH(QString, qml);
        QTEST(hexColoursIn(qml), "lines");
    }

    // Collects the findings of all files before failing, so that one run lists every place to
    // change.
    void theAppsQmlHasNoneOutsideTheTheme()
    {
        const QString root = qEnvironmentVariable("OLVEX_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "OLVEX_SOURCE_DIR is not set");
        const QString app = root + QStringLiteral("/app");
        const QString theme = app + QStringLiteral("/shared/theme/");
        QList<std::pair<QString, int>> found;
        int files = 0;
        QDirIterator it(app, { "*.qml", "*.js", "*.mjs" }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The prefix ends in a slash, so only files inside the theme directory are left out,
            // not a sibling whose name merely begins with "theme".
            if (path.startsWith(theme))
                continue;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            for (int line : hexColoursIn(QString::fromUtf8(file.readAll())))
                found.append({ QDir(root).relativeFilePath(path), line });
        }
        // Too few files means the root or the filters are wrong, and an empty result would then
        // prove nothing.
        QVERIFY(files > 100);
        std::sort(found.begin(), found.end());
        for (const auto &[path, line] : std::as_const(found))
            qInfo().noquote() << path + u':' + QString::number(line);
        QVERIFY2(found.isEmpty(),
            qPrintable(QString::number(found.size())
                + QStringLiteral(" hex colours (listed above): take them from a role of AppTheme.colors")));
    }
};

QTEST_GUILESS_MAIN(TstQmlColours)
#include "tst_qml_colours.moc"

// The co_await shape that g++ 12 miscompiles never enters the tree.
#include "co_await_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

using olvex::source_rules::lambdasInCoAwait;

// Tries lambdasInCoAwait on small sources with known answers, then runs it over the project's own
// sources. The second part needs OLVEX_SOURCE_DIR to name the source root.
class TestCoAwaitLambdas : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before scanner() and runs that once for each row. Rows down to "trailing
    // return" must be reported; those from "named first" on must not.
    void scanner_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        const QList<int> none;
        QTest::newRow("lambda argument") << "x;\nco_await f([s] { return s; });" << QList<int> { 2 };
        QTest::newRow("lambda with parameters") << "co_await start(a, [t](Svc &s) { return s.go(t); });"
                                                << QList<int> { 1 };
        QTest::newRow("spread over lines") << "bool b = co_await f(\n  a,\n  [this]() mutable {});" << QList<int> { 1 };
        QTest::newRow("inside a condition") << "if (co_await f([=] {})) {}" << QList<int> { 1 };
        QTest::newRow("wrapped in std::function") << "co_await f(std::function<void()>([x] {}));" << QList<int> { 1 };
        QTest::newRow("generic lambda") << "co_await f([]<class T>(T t) {});" << QList<int> { 1 };
        QTest::newRow("trailing return") << "co_await f([] -> int { return 1; });" << QList<int> { 1 };
        QTest::newRow("named first") << "const auto l = [s] { return s; };\nco_await f(l);" << none;
        QTest::newRow("lambda after the statement") << "co_await f(); g([s] {});" << none;
        QTest::newRow("lambda after the condition") << "if (co_await f()) { g([s] {}); }" << none;
        // Square brackets after a name or a closing parenthesis are subscripts and must not be
        // read as a lambda's capture list.
        QTest::newRow("subscript") << "co_await f(list[0], m[key](), (a)[1]);" << none;
        QTest::newRow("attribute") << "co_await f([[maybe_unused]] x);" << none;
        QTest::newRow("in a comment") << "co_await f(); // co_await g([x] {});\n/* co_await h([y] {}) */" << none;
        QTest::newRow("in a string") << "co_await f(\"[x] { }\", R\"(co_await g([y] {}))\");" << none;
        QTest::newRow("a word ending in co_await") << "my_co_await([x] {});" << none;
        // Here the co_await is inside the lambda, not the lambda inside the awaited expression.
        QTest::newRow("co_await in a lambda body") << "auto l = [x]() -> Task { co_await y; };" << none;
    }
    void scanner()
    {
        QFETCH(QString, source);
        QTEST(lambdasInCoAwait(source), "lines");
    }

    // Reads the .cpp and .h files below the listed directories. "tests" is one of them, so this
    // file's own sample sources are scanned too; they pass only because the scanner ignores string
    // literals.
    void theTreeHasNone()
    {
        const QString root = qEnvironmentVariable("OLVEX_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "OLVEX_SOURCE_DIR is not set");
        QStringList found;
        int files = 0;
        for (const char *dir : { "app", "platform", "plugins", "runner", "sipua", "tests" }) {
            QDirIterator it(root + u'/' + QLatin1String(dir), { "*.cpp", "*.h" }, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                ++files;
                for (int line : lambdasInCoAwait(QString::fromUtf8(file.readAll())))
                    found.append(QDir(root).relativeFilePath(path) + u':' + QString::number(line));
            }
        }
        // A wrong root would give no files and so no findings. This floor keeps the test from
        // passing without having read the tree.
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(),
            qPrintable(QStringLiteral("name the lambda in a local variable, then co_await:\n") + found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestCoAwaitLambdas)
#include "test_co_await_lambdas.moc"

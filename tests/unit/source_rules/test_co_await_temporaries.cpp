// The co_await shapes that g++ 12 miscompiles never enter the tree.
#include "co_await_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QtTest>

using olvex::source_rules::aggregatesIn;
using olvex::source_rules::temporariesInCoAwait;

// Tries the two scanning functions together on small sources, then on the project's own files.
// aggregatesIn supplies the type names that temporariesInCoAwait needs to tell an aggregate made
// with parentheses from a plain call. The tree test needs OLVEX_SOURCE_DIR in the environment.
class TestCoAwaitTemporaries : public QObject {
    Q_OBJECT

private slots:
    // Each row is one source and the lines it must be reported on. The rows fall into two groups,
    // under the comments "Destroyed twice" and "Safe"; a change to the scanner should add a row to
    // one or the other.
    void scanner_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<int>>("lines");
        const QList<int> none;
        // Destroyed twice.
        QTest::newRow("lambda argument") << "x;\nco_await f([s] { return s; });" << QList<int> { 2 };
        QTest::newRow("lambda with parameters")
            << "co_await start(a, [t](Svc &s) { return s.go(t); });" << QList<int> { 1 };
        QTest::newRow("spread over lines")
            << "bool b = co_await f(\n  a,\n  [this]() mutable {});" << QList<int> { 1 };
        QTest::newRow("inside a condition") << "if (co_await f([=] {})) {}" << QList<int> { 1 };
        QTest::newRow("wrapped in std::function")
            << "co_await f(std::function<void()>([x] {}));" << QList<int> { 1 };
        QTest::newRow("generic lambda") << "co_await f([]<class T>(T t) {});" << QList<int> { 1 };
        QTest::newRow("trailing return") << "co_await f([] -> int { return 1; });" << QList<int> { 1 };
        QTest::newRow("invoked coroutine lambda")
            << "co_await [t]() -> QCoro::Task<> { co_return; }();" << QList<int> { 1 };
        QTest::newRow("aggregate in braces")
            << "struct S { QString path; };\nco_await f(S{p});" << QList<int> { 2 };
        // Pair is not defined in this source, so aggregatesIn cannot supply it. The brace alone is
        // enough inside a co_await expression.
        QTest::newRow("aggregate of a temporary") << "co_await f(Pair{1, T()});" << QList<int> { 1 };
        QTest::newRow("braced argument") << "auto r = co_await f({1, t});" << QList<int> { 1 };
        QTest::newRow("empty braces") << "co_await f(x, {});" << QList<int> { 1 };
        QTest::newRow("designated initialisers") << "co_await send({ .path = p });" << QList<int> { 1 };
        QTest::newRow("designated over lines")
            << "co_return co_await api.send(\n  { .path = p,\n    .body = b });" << QList<int> { 1 };
        QTest::newRow("aggregate in parentheses")
            << "struct Options { int a; QString b; };\nauto t = co_await run(Options(1, s));"
            << QList<int> { 2 };
        QTest::newRow("qualified, with a base and a destructor")
            << "struct Req : Base {\n  QString p;\n  ~Req() {}\n};\nco_await f(net::Req(p));"
            << QList<int> { 5 };
        // A member operator() is not a constructor, so Later still counts as an aggregate.
        QTest::newRow("function object for a std::function")
            << "struct Later { QString text; void operator()() const {} };\nco_await schedule(Later(text));"
            << QList<int> { 2 };
        // No co_await is written here: the default argument of a function returning a Task is
        // reported by itself. The empty braces count because the parameter's type, Opts, is an
        // aggregate.
        QTest::newRow("aggregate default argument")
            << "struct Opts { QString a; };\nQCoro::Task<void> f(int x, Opts o = {});" << QList<int> { 2 };
        QTest::newRow("aggregate default made by name")
            << "struct Opts { QString a; };\nQCoro::Task<int> f(const Opts &o = Opts());" << QList<int> { 2 };
        // The line reported is that of the default argument, 3, and not that of the function's
        // name, 2.
        QTest::newRow("designated default over lines")
            << "struct Opts { int retry; };\nQCoro::Task<bool> Svc::send(QString p,\n  Opts o = { .retry = 1 "
               "})\n{\n}"
            << QList<int> { 3 };
        QTest::newRow("lambda default argument")
            << "QCoro::Task<> f(std::function<void()> done = [s] {});" << QList<int> { 1 };
        // Safe.
        QTest::newRow("named first") << "const auto l = [s] { return s; };\nco_await f(l);" << none;
        // The braces belong to the declaration of s, a statement before the co_await, so the
        // awaited expression holds only a name.
        QTest::newRow("aggregate named first")
            << "struct S { QString p; };\nconst S s { p };\nco_await f(s);" << none;
        // Url declares a constructor, and QString and make are not defined as structs in this
        // source, so none of the three calls with parentheses makes a known aggregate.
        QTest::newRow("classes with a constructor") << "struct Url { explicit Url(QString s); QString s; "
                                                       "};\nco_await f(Url(s), QString(t), make(a, g()));"
                                                    << none;
        // A forward declaration has no body to judge by, so Opts must not enter the set.
        QTest::newRow("only declared") << "struct Opts;\nco_await f(Opts(x));" << none;
        // Braces in a default argument are judged by the parameter's type, unlike braces in a
        // co_await expression. Opts has a constructor here and QString is not in the set, so both
        // pairs of braces pass.
        QTest::newRow("defaults without a temporary")
            << "struct Opts { Opts(); };\nQCoro::Task<void> f(QString s = {}, std::optional<int> n = "
               "std::nullopt, Opts o = {});"
            << none;
        QTest::newRow("default of a function that is no task")
            << "struct Opts { int a; };\nvoid f(Opts o = {});" << none;
        // The inner Task belongs to the type of the parameter. Its default builds a std::function,
        // which is not one of the aggregates, so nothing is reported.
        QTest::newRow("a task type in a parameter")
            << "QCoro::Task<bool> run(std::function<QCoro::Task<void>()> step = {});" << none;
        // The "= 0" after the parameter list is not a default argument.
        QTest::newRow("pure virtual") << "virtual QCoro::Task<void> f(int x) = 0;" << none;
        QTest::newRow("lambda after the statement") << "co_await f(); g([s] {});" << none;
        QTest::newRow("braces after the condition") << "if (co_await f()) { g(S{1}); }" << none;
        QTest::newRow("subscript") << "co_await f(list[0], m[key](), (a)[1]);" << none;
        QTest::newRow("attribute") << "co_await f([[maybe_unused]] x);" << none;
        QTest::newRow("in a comment")
            << "co_await f(); // co_await g([x] {});\n/* co_await h({y}) */" << none;
        QTest::newRow("in a string") << "co_await f(\"[x] { }\", R\"(co_await g({y}))\");" << none;
        QTest::newRow("a word ending in co_await") << "my_co_await([x] {});" << none;
        QTest::newRow("co_await in a lambda body") << "auto l = [x]() -> Task { co_await y; };" << none;
    }
    // Both functions read the same source here, so a row must define any aggregate whose name its
    // result depends on.
    void scanner()
    {
        QFETCH(QString, source);
        QTEST(temporariesInCoAwait(source, aggregatesIn(source)), "lines");
    }

    // Works in two passes over all the .cpp and .h files below the listed directories: the first
    // gathers the aggregates of every file, the second scans each file against the whole set. The
    // texts are kept in memory so that each file is read once.
    void theTreeHasNone()
    {
        const QString root = qEnvironmentVariable("OLVEX_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "OLVEX_SOURCE_DIR is not set");
        QHash<QString, QString> sources;
        for (const char *dir : { "app", "platform", "plugins", "runner", "sipua", "tests" }) {
            QDirIterator it(root + u'/' + QLatin1String(dir), { "*.cpp", "*.h" }, QDir::Files,
                QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
                sources.insert(QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll()));
            }
        }
        // Guards against a wrong root, which would give no sources and then an empty, passing
        // result.
        QVERIFY(sources.size() > 100);
        // An aggregate is made in one file and defined in another.
        QSet<QString> aggregates;
        for (const QString &source : std::as_const(sources))
            aggregates.unite(aggregatesIn(source));
        // With an empty set the scanner would miss aggregates made with parentheses and say
        // nothing, so the first pass must have found a fair number.
        QVERIFY(aggregates.size() > 20);
        QStringList found;
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            for (int line : temporariesInCoAwait(it.value(), aggregates))
                found.append(it.key() + u':' + QString::number(line));
        }
        found.sort();
        QVERIFY2(found.isEmpty(),
            qPrintable(QStringLiteral("name the temporary in a local variable, then co_await:\n")
                + found.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestCoAwaitTemporaries)
#include "test_co_await_temporaries.moc"

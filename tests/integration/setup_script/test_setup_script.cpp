// scripts/setup with dpkg-query, apt-get and sudo that record what they were asked: a check that
// found everything is not made again until the package list or the dpkg database changes, and a
// machine that misses a package always gets it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// dpkg-query answers from the "missing" file; apt-get installs by emptying it and adding to the
// database, or fails with the status in "apt-status".
constexpr auto dpkgQuery = R"(#!/bin/sh
echo dpkg-query >>"$FAKE/calls"
shift 2
for p in "$@"; do
  if grep -qxF "$p" "$FAKE/missing" 2>/dev/null; then echo "$p unknown ok not-installed"; else echo "$p install ok installed"; fi
done
)";
// The call is logged before the status is looked at, so a failing call still shows in the record.
// An install appends "missing" to the database and only then empties it; the other way round
// nothing would be left to append.
constexpr auto aptGet = R"(#!/bin/sh
echo "apt-get $*" >>"$FAKE/calls"
status=$(cat "$FAKE/apt-status" 2>/dev/null || echo 0)
[ "$status" -eq 0 ] || exit "$status"
case "$*" in *install*) cat "$FAKE/missing" >>"$FAKE/dpkg/status"; : >"$FAKE/missing" ;; esac
)";
// exec looks the command up in PATH again and passes the environment on, so "sudo apt-get" reaches
// the fake apt-get with FAKE still set.
constexpr auto sudo = "#!/bin/sh\nexec \"$@\"\n";

} // namespace

// The fakes, their records, the dpkg database and the cache directory lie under m_dir. init
// rebuilds it before each row, but it stays as it is between the two runs inside a row, since the
// second run is about what the first one left behind.
class TestSetupScript : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // False on a short write as well as on a failed open. The parent directory must exist already,
    // as QFile does not create it.
    bool write(const QString &name, const QByteArray &text, bool executable = false)
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
            return false;
        f.close();
        return !executable || f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    // A missing file means that no fake logged a call, so a run that asked nothing comes out as an
    // empty list.
    QStringList calls() const
    {
        QFile f(m_dir.filePath(QStringLiteral("calls")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    // One run of the script; its exit status, the calls it made (forgotten afterwards).
    std::pair<int, QStringList> setup()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The fakes come first and hide the real tools; the rest of PATH stays because the fakes
        // themselves need grep and cat.
        env.insert(QStringLiteral("PATH"),
            m_dir.filePath(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("FAKE"), m_dir.path());
        env.insert(QStringLiteral("DPKG_ADMINDIR"), m_dir.filePath(QStringLiteral("dpkg")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"),
            { qEnvironmentVariable("OLVEX_SOURCE_DIR") + QStringLiteral("/scripts/setup") });
        // This is false for a failed start too, and -1 equals no status that a row expects.
        if (!p.waitForFinished(30000))
            return { -1, {} };
        const QStringList made = calls();
        // Without this the second run's list would begin with the calls of the first.
        QFile::remove(m_dir.filePath(QStringLiteral("calls")));
        return { p.exitCode(), made };
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // This removes the directory of m_dir itself too, which the mkpath calls below bring back.
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("bin"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("dpkg"))));
        QVERIFY(write(QStringLiteral("bin/dpkg-query"), dpkgQuery, true));
        QVERIFY(write(QStringLiteral("bin/apt-get"), aptGet, true));
        QVERIFY(write(QStringLiteral("bin/sudo"), sudo, true));
        QVERIFY(write(QStringLiteral("dpkg/status"), "Package: base-files\n"));
    }

    void asksOnlyWhenSomethingChanged_data()
    {
        QTest::addColumn<QByteArray>("missing"); // before the first run
        QTest::addColumn<int>("aptStatus");
        QTest::addColumn<bool>("databaseChanges"); // between the runs, as another install does
        QTest::addColumn<int>("firstStatus");
        QTest::addColumn<QStringList>("firstCalls");
        QTest::addColumn<QStringList>("secondCalls");
        const QString update = QStringLiteral("apt-get -o DPkg::Lock::Timeout=600 update -q");
        const QString install = QStringLiteral(
            "apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends xvfb ccache");
        QTest::newRow("everything there, nothing changed")
            << QByteArray() << 0 << false << 0 << QStringList { "dpkg-query" } << QStringList {};
        QTest::newRow("the dpkg database changed")
            << QByteArray() << 0 << true << 0 << QStringList { "dpkg-query" } << QStringList { "dpkg-query" };
        // The install itself changes the database, yet the second run is to ask nothing: what the
        // script remembers has to match the database as it is after the install.
        QTest::newRow("two packages missing, installed")
            << QByteArray("xvfb\nccache\n") << 0 << false << 0
            << QStringList { "dpkg-query", update, install } << QStringList {};
        // The fake exits with 100 on "update", so "install" is in neither list, and the second run
        // has to ask again from the start.
        QTest::newRow("the install failed")
            << QByteArray("xvfb\nccache\n") << 100 << false << 100 << QStringList { "dpkg-query", update }
            << QStringList { "dpkg-query", update };
    }
    void asksOnlyWhenSomethingChanged()
    {
        QFETCH(QByteArray, missing);
        QFETCH(int, aptStatus);
        QFETCH(bool, databaseChanges);
        QFETCH(int, firstStatus);
        QFETCH(QStringList, firstCalls);
        QFETCH(QStringList, secondCalls);
        QVERIFY(write(QStringLiteral("missing"), missing));
        QVERIFY(write(QStringLiteral("apt-status"), QByteArray::number(aptStatus)));
        const auto [status, calls] = setup();
        QCOMPARE(status, firstStatus);
        QCOMPARE(calls, firstCalls);
        if (databaseChanges) {
            // The file closes at the end of this block, which flushes the text before the second
            // run looks at the database.
            QFile db(m_dir.filePath(QStringLiteral("dpkg/status")));
            QVERIFY(db.open(QIODevice::Append));
            db.write("\nPackage: something-else\n");
        }
        const auto [again, callsAgain] = setup();
        QCOMPARE(again, firstStatus);
        QCOMPARE(callsAgain, secondCalls);
    }
};

QTEST_GUILESS_MAIN(TestSetupScript)
#include "test_setup_script.moc"

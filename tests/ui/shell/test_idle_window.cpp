// The signed-in window at rest costs no CPU: once a section (or a conversation) is open and
// nothing changes on screen, nothing animates, draws or polls.
#include "shell_fixture.h"

#include <olvex/test/process_cpu.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQuickStyle>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <map>

using namespace olvex;
using namespace olvex::testing;

namespace {

constexpr int idleMs = 10000;
constexpr double idleCoreShare = 0.005;
// Alex's (demo user 1's) conversation with Jordan Blake, on his line 7.
constexpr qint64 jordansConversation = 900;

// CPU seconds per thread name of this process so far, to say who spent it.
std::map<QString, double> threadCpuSeconds()
{
    std::map<QString, double> spent;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        spent[QString::fromLocal8Bit(text.mid(open + 1, close - open - 1))]
            += (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return spent;
}

QString busiestThreads(const std::map<QString, double> &before, const std::map<QString, double> &after)
{
    QStringList parts;
    for (const auto &[name, seconds] : after) {
        const double used = seconds - (before.count(name) ? before.at(name) : 0.0);
        if (used > 0)
            parts << QStringLiteral("%1 %2 ms").arg(name).arg(used * 1000, 0, 'f', 0);
    }
    return parts.join(QStringLiteral(", "));
}

// Runs the event loop untouched for `ms`: no test polling that would wake it itself.
void restFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class TestIdleWindow : public QObject {
    Q_OBJECT

    test::CallPeers m_peers;

    // The process's CPU over the rest that follows, as a share of one core; fails above the target.
    void checkRests(const QString &where)
    {
        restFor(3000); // the page's data, its entrance and whatever start-up left to finish
        const auto threadsBefore = threadCpuSeconds();
        const double before = processCpuSeconds();
        restFor(idleMs);
        const double share = (processCpuSeconds() - before) * 1000.0 / idleMs;
        qInfo().noquote() << QStringLiteral("%1 at rest: %2 % of a core (target %3 %)")
                                 .arg(where)
                                 .arg(share * 100, 0, 'f', 2)
                                 .arg(idleCoreShare * 100, 0, 'f', 1);
        QVERIFY2(share <= idleCoreShare,
            qPrintable(QStringLiteral("%1 uses %2 % of a core at rest: %3")
                           .arg(where)
                           .arg(share * 100, 0, 'f', 2)
                           .arg(busiestThreads(threadsBefore, threadCpuSeconds()))));
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        OLVEX_START_CALL_PEERS(m_peers);
    }

    // Every section in turn, then a conversation.
    void everySectionRestsWithoutCpu()
    {
        SignedInEngine f(m_peers.kamailio, m_peers.stunUrl());
        Desktop d(f);
        QVERIFY(d.waitFor("dialerCard"));
        QVERIFY(d.registered());
        for (const char *section :
            { "/phone", "/recents", "/contacts", "/voicemail", "/settings", "/messages" }) {
            const QString location = QString::fromLatin1(section);
            if (d.router().location() != location)
                d.router().go(location);
            QTRY_COMPARE(d.router().location(), location);
            checkRests(location);
        }
        d.router().go(QStringLiteral("/messages/timeline/%1").arg(jordansConversation));
        QVERIFY(d.waitFor("messageText", 10000));
        checkRests(QStringLiteral("a conversation"));
    }
};

QTEST_MAIN(TestIdleWindow)
#include "test_idle_window.moc"

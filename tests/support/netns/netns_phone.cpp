/*
 * Runs the phone program as a child process on a test host and answers questions about what it has
 * reported. Each output line is stamped with its arrival time and kept; the query methods only
 * search these kept lines. Since the lines arrive through QProcess signals, the calling thread has
 * to process events between send() and a query, or the answer is out of date.
 */
#include "olvex/test/netns_phone.h"

#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/prctl.h>

namespace olvex::test {

NetnsPhone::NetnsPhone(const TestHost &host, Options options)
    : m_host(host)
    , m_options(std::move(options))
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] {
        // An unfinished line stays in QProcess's buffer until its newline comes. The stamp is the
        // time of reading, so lines read in one go carry nearly the same time.
        while (m_process.canReadLine())
            m_lines.append({ now(), QString::fromUtf8(m_process.readLine()).trimmed() });
    });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process, [this] {
        // Above 262144 bytes only the newest 131072 are kept, so trimming is rare rather than done
        // at each read.
        static constexpr qsizetype kept = 1 << 18;
        m_errors += m_process.readAllStandardError();
        if (m_errors.size() > kept)
            m_errors = m_errors.right(kept / 2);
    });
    // Gone with the test, however it ends.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

NetnsPhone::~NetnsPhone()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its input makes the phone hang up its registration and quit by itself; the kill
    // is for one that does not manage this in 5 s.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool NetnsPhone::start()
{
    QStringList arguments { QStringLiteral(OLVEX_NETNS_PHONE_PATH), QStringLiteral("--user"),
        QString::number(m_options.demoUser), QStringLiteral("--sip"), m_options.sipUrl,
        QStringLiteral("--tone"), QString::number(m_options.toneHz) };
    for (const QString &url : m_options.iceUrls)
        arguments << QStringLiteral("--ice") << url;
    // Empty values are left out because the phone goes by whether an option is set: an empty --ca
    // would make it exit.
    const std::pair<const char *, QString> optional[] { { "--ice-username", m_options.iceUsername },
        { "--ice-credential", m_options.iceCredential }, { "--ca", m_options.caFile },
        { "--api", m_options.apiUrl }, { "--realtime", m_options.realtimeUrl } };
    for (const auto &[option, value] : optional) {
        if (!value.isEmpty())
            arguments << QString::fromLatin1(option) << value;
    }
    const QStringList command = m_host.launcher() + arguments;
    m_process.start(command.first(), command.mid(1));
    // True means the launcher started, not that the phone has registered; wait for its status line
    // for that.
    return m_process.waitForStarted(5000);
}

qint64 NetnsPhone::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NetnsPhone::send(const QString &command)
{
    m_process.write(command.toUtf8() + '\n');
}

std::optional<QString> NetnsPhone::last(const QString &prefix) const
{
    // The added space makes the prefix match a whole word only.
    const QString head = prefix + QLatin1Char(' ');
    for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it) {
        if (it->text.startsWith(head))
            return it->text.mid(head.size());
    }
    return std::nullopt;
}

qint64 NetnsPhone::firstAt(const QString &prefix, qint64 sinceMs) const
{
    for (const Line &line : m_lines) {
        if (line.atMs >= sinceMs && line.text.startsWith(prefix))
            return line.atMs;
    }
    // Here the prefix is compared as it stands, with no word end needed, and -1 means no such
    // line.
    return -1;
}

int NetnsPhone::count(const QString &line, qint64 sinceMs) const
{
    return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
        [&](const Line &l) { return l.atMs >= sinceMs && l.text == line; }));
}

qint64 NetnsPhone::reportedUs(const QString &what) const
{
    // A missing report gives -1; "active-at 5000" gives 5000.
    return last(what).value_or(QStringLiteral("-1")).toLongLong();
}

QList<MediaSecond> NetnsPhone::media(qint64 sinceMs, qint64 untilMs) const
{
    QList<MediaSecond> seconds;
    for (const Line &line : m_lines) {
        // The window includes sinceMs but not untilMs, so adjoining windows count no second twice.
        if (line.atMs < sinceMs || line.atMs >= untilMs || !line.text.startsWith(QLatin1String("media ")))
            continue;
        const QStringList f = line.text.split(QLatin1Char(' '));
        if (f.size() == 6)
            seconds.append(
                { line.atMs, f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt(), f[5].toInt() });
    }
    return seconds;
}

QList<QJsonObject> NetnsPhone::qualityReports() const
{
    QList<QJsonObject> reports;
    for (const Line &line : m_lines) {
        if (line.text.startsWith(QLatin1String("quality ")))
            reports.append(QJsonDocument::fromJson(line.text.mid(8).toUtf8()).object());
    }
    return reports;
}

QString NetnsPhone::transcript() const
{
    QString text = QStringLiteral("--- %1 (%2) reported:\n").arg(m_host.name(), m_host.address().toString());
    for (const Line &line : m_lines)
        text += QStringLiteral("%1 %2\n").arg(line.atMs).arg(line.text);
    return text + QStringLiteral("--- its error output (last part):\n")
        + QString::fromUtf8(m_errors.right(6000));
}

Rates medianRates(const QList<MediaSecond> &seconds)
{
    if (seconds.isEmpty())
        return {};
    QList<int> received;
    QList<int> sent;
    for (const MediaSecond &s : seconds) {
        received.append(s.received);
        sent.append(s.sent);
    }
    std::sort(received.begin(), received.end());
    std::sort(sent.begin(), sent.end());
    // Each median is taken by itself, so the two may come from different seconds. With an even
    // count the upper middle is taken: 48 and 50 give index 1, so 50.
    return { received[received.size() / 2], sent[sent.size() / 2] };
}

} // namespace olvex::test

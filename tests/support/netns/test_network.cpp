/*
 * Builds a small network out of kernel namespaces: one holds a bridge, and each test host has its
 * own with a link to that bridge. A plain link is a veth pair; one with delay or jitter runs
 * through two hubs and a wire filter. Namespace names carry the process id, by which a later run
 * finds what a dead one left behind. The first step that fails stops the building, and everything
 * made so far is removed at once.
 */
#include "olvex/test/test_network.h"

#include "command.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace olvex::test {

namespace {

// The expression in removeLeftovers spells this prefix out again; change both together.
const QString namespacePrefix = QStringLiteral("olvex-net-");
constexpr int firstHostOctet = 11; // app .11, far .12, ... in the order given

// Splits at each single space, so no argument may itself contain one. "link set lo up" becomes
// four arguments after "ip -n" and the namespace.
QStringList ip(const QString &netns, const QString &arguments)
{
    return QStringList { QStringLiteral("ip"), QStringLiteral("-n"), netns }
    + arguments.split(QLatin1Char(' '));
}

// Kills what still runs in a namespace, then removes it.
void removeNamespace(const QString &netns)
{
    QProcess pids;
    pids.start(QStringLiteral("ip"), { QStringLiteral("netns"), QStringLiteral("pids"), netns });
    if (pids.waitForFinished(5000)) {
        for (const QByteArray &pid : pids.readAllStandardOutput().split('\n')) {
            // The output ends with an empty line, which reads as 0, and kill(0) would hit this
            // process's own group.
            if (const int id = pid.trimmed().toInt(); id > 0)
                ::kill(id, SIGKILL);
        }
    }
    // Deleting only takes the name away; processes still inside would keep the namespace alive, so
    // they are killed first. The error is not wanted, as there may be nothing to remove.
    runCommand({ QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("delete"), netns }, nullptr);
}

// Namespaces of runs whose process is gone (killed, crashed) are removed with what runs in them.
void removeLeftovers()
{
    QProcess list;
    list.start(QStringLiteral("ip"), { QStringLiteral("netns"), QStringLiteral("list") });
    if (!list.waitForFinished(5000))
        return;
    // Group 1 is the process id, the whole match the name. The match stops at a space because ip
    // may print an id after the name.
    static const QRegularExpression ours(QStringLiteral("^olvex-net-(\\d+)-\\S+"));
    for (const QString &line :
        QString::fromLocal8Bit(list.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = ours.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const pid_t owner = match.captured(1).toInt();
        // Signal 0 only asks whether the process exists. ESRCH alone means it is gone; another
        // error, such as a missing permission, leaves the namespace alone.
        if (owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            removeNamespace(match.captured(0));
    }
}

} // namespace

QStringList TestHost::launcher() const
{
    return { QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_netns };
}

// Waits until the probe has ended, so the probe may use the caller's local variables. It runs on
// another thread, though, and must not touch objects bound to the caller's. When the namespace
// cannot be entered the probe is not run, and the caller learns it only from what the probe did
// not set.
void TestHost::within(const std::function<void()> &probe) const
{
    const QByteArray path = QStringLiteral("/run/netns/%1").arg(m_netns).toLocal8Bit();
    std::thread thread([&] {
        // A thread's network namespace is its own: the rest of the process stays where it is.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
        if (entered)
            probe();
        else
            qWarning("cannot enter the network namespace %s", path.constData());
    });
    thread.join();
}

ServerPlace TestHost::place() const
{
    // The function keeps a copy of the host, so it still works when this object has been moved or
    // is gone.
    const TestHost host = *this;
    return ServerPlace { .address = m_address,
        .launcher = launcher(),
        .within = [host](const std::function<void()> &probe) { host.within(probe); } };
}

std::unique_ptr<QTcpServer> TestHost::listenTcp(quint16 port) const
{
    int fd = -1;
    // A socket belongs to the namespace it was created in, for good. So only this call needs the
    // host's thread; binding and listening can follow here. If the host cannot be entered, fd
    // stays -1.
    within([&] { fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); });
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // toIPv4Address() gives host byte order, the socket wants network order.
    address.sin_addr.s_addr = htonl(m_address.toIPv4Address());
    const int reuse = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd, 16) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto server = std::make_unique<QTcpServer>();
    // On success the server owns the descriptor and closes it; until then it has to be closed
    // here.
    if (!server->setSocketDescriptor(fd)) {
        ::close(fd);
        return nullptr;
    }
    return server;
}

bool TestHost::applyRules(const QString &inbound, const QString &outbound)
{
    // nft applies its whole input as one step, so the old rules give way to the new ones with no
    // gap between. Empty matches leave only the flush, which is how clearRules() works.
    QString rules = QStringLiteral("flush ruleset\n");
    if (!inbound.isEmpty()) {
        rules += QStringLiteral(
            "table inet olvex_path {\n"
            "  chain in { type filter hook input priority 0; policy accept; iifname \"eth0\" %1 drop; }\n"
            "  chain out { type filter hook output priority 0; policy accept; oifname \"eth0\" %2 drop; }\n"
            "}\n")
                     .arg(inbound, outbound);
    }
    return runCommand(
        launcher() + QStringList { QStringLiteral("nft"), QStringLiteral("-f"), QStringLiteral("-") },
        &m_error, rules.toUtf8());
}

bool TestHost::dropUdpWith(const TestHost &peer)
{
    // Both directions are dropped at this host, so the peer needs no rules of its own.
    const QString address = peer.address().toString();
    return applyRules(QStringLiteral("ip saddr %1 meta l4proto udp").arg(address),
        QStringLiteral("ip daddr %1 meta l4proto udp").arg(address));
}

bool TestHost::dropAllUdp()
{
    return applyRules(QStringLiteral("meta l4proto udp"), QStringLiteral("meta l4proto udp"));
}

bool TestHost::loseUdp(int percent)
{
    // The random number runs from 0 to 99, so 10 drops 10 of 100 on average. Set on two hosts, the
    // losses multiply: a datagram between them arrives with 0.9 × 0.9, or 81 percent.
    const QString match = QStringLiteral("meta l4proto udp numgen random mod 100 < %1").arg(percent);
    return applyRules(match, match);
}

bool TestHost::clearRules()
{
    return applyRules({}, {});
}

QString TestNetwork::unavailableReason()
{
    for (const char *tool : { "ip", "nft", "vde_switch", "wirefilter" }) {
        // The second search is for users whose PATH lacks the sbin directories.
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
            && QStandardPaths::findExecutable(
                QString::fromLatin1(tool), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") })
                   .isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    }
    // Tries it for real instead of checking the user's rights. The name has the usual form, so
    // removeLeftovers finds the probe should this process die before removing it.
    const QString probe = namespacePrefix + QString::number(::getpid()) + QStringLiteral("-probe");
    QString error;
    if (!runCommand({ QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), probe }, &error))
        return QStringLiteral("network namespaces cannot be made here (root or CAP_NET_ADMIN needed): ")
            + error;
    removeNamespace(probe);
    return {};
}

TestNetwork::TestNetwork(const QList<Link> &links)
    : m_prefix(namespacePrefix + QString::number(::getpid()) + QLatin1Char('-'))
    , m_bridgeNetns(m_prefix + QStringLiteral("bridge"))
    , m_dir(std::make_unique<QTemporaryDir>())
{
    // Comes first, so that remains of dead runs are gone before anything new is made.
    removeLeftovers();
    m_up = build(links);
    // Removes a half-built network at once; the error text stays for errorString(). The destructor
    // calls tearDown() again, which then finds its lists empty.
    if (!m_up)
        tearDown();
}

TestNetwork::~TestNetwork()
{
    tearDown();
}

// The reference points into m_hosts and is good until tearDown(). An unknown name ends the
// program, as does any name after a failed build, when the list is empty.
TestHost &TestNetwork::host(const QString &name)
{
    for (TestHost &host : m_hosts) {
        if (host.m_name == name)
            return host;
    }
    qFatal("no test host %s", qPrintable(name));
}

bool TestNetwork::build(const QList<Link> &links)
{
    const QString bridge = m_bridgeNetns;
    for (const QStringList &command :
        { QStringList { QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), bridge },
            ip(bridge, QStringLiteral("link set lo up")),
            ip(bridge, QStringLiteral("link add br0 type bridge")),
            ip(bridge, QStringLiteral("link set br0 up")) }) {
        if (!runCommand(command, &m_error))
            return false;
    }
    // All hosts are listed before the first link is made, so tearDown() knows every namespace
    // whichever step fails. The address follows from the position: the first host gets 11 as its
    // last number, the second 12.
    for (const Link &link : links) {
        TestHost host;
        host.m_name = link.host;
        host.m_netns = m_prefix + link.host;
        host.m_address = QHostAddress(QStringLiteral("10.253.42.%1").arg(firstHostOctet + m_hosts.size()));
        m_hosts.append(host);
    }
    // Both lists have the same order, so one index serves host and link.
    for (qsizetype i = 0; i < m_hosts.size(); ++i) {
        if (!addLink(m_hosts[i], links[i]))
            return false;
    }
    return true;
}

bool TestNetwork::addLink(TestHost &host, const Link &link)
{
    const QString netns = host.m_netns;
    if (!runCommand({ QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("add"), netns }, &m_error)
        || !runCommand(ip(netns, QStringLiteral("link set lo up")), &m_error))
        return false;
    // Either way the result is the same pair of devices: one named after the host in the bridge's
    // namespace and eth0 in the host's. The steps below rely on that. The host's name thus has to
    // fit an interface name, at most 15 characters on Linux.
    if (link.delay.count() > 0 || link.jitter.count() > 0) {
        if (!startSwitchedLink(host, link))
            return false;
    } else if (!runCommand(ip(m_bridgeNetns,
                               QStringLiteral("link add %1 type veth peer name eth0 netns %2")
                                   .arg(host.m_name, netns)),
                   &m_error)) {
        return false;
    }
    // The /24 puts all hosts in one subnet, so they reach each other over the bridge without
    // routes.
    return runCommand(
               ip(m_bridgeNetns, QStringLiteral("link set %1 master br0 up").arg(host.m_name)), &m_error)
        && runCommand(
            ip(netns, QStringLiteral("addr add %1/24 dev eth0").arg(host.m_address.toString())), &m_error)
        && runCommand(ip(netns, QStringLiteral("link set eth0 up")), &m_error);
}

// Bridge side and host side each a hub with a tap device, and a wire filter between the two hubs
// that holds every frame back (never through dpipe: wirefilter plugs into both hubs itself).
bool TestNetwork::startSwitchedLink(TestHost &host, const Link &link)
{
    const QString bridgeSide = m_dir->filePath(host.m_name + QStringLiteral("-bridge"));
    const QString hostSide = m_dir->filePath(host.m_name + QStringLiteral("-host"));
    const QStringList hub { QStringLiteral("vde_switch"), QStringLiteral("--hub"), QStringLiteral("--sock") };
    // A tap device appears in the namespace its hub runs in, hence one hub on each side.
    startProcess(
        QStringList { QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), m_bridgeNetns }
        + hub + QStringList { bridgeSide, QStringLiteral("--tap"), host.m_name });
    startProcess(
        host.launcher() + hub + QStringList { hostSide, QStringLiteral("--tap"), QStringLiteral("eth0") });
    QElapsedTimer waited;
    waited.start();
    // startProcess() does not wait, so the devices are polled for, every 20 ms and for about 5 s
    // at most. The filter is started only after that, when both hubs are up.
    while (!(runCommand(ip(m_bridgeNetns, QStringLiteral("link show ") + host.m_name), nullptr)
        && runCommand(ip(host.m_netns, QStringLiteral("link show eth0")), nullptr))) {
        if (waited.elapsed() > 5000) {
            m_error = QStringLiteral("the hubs of %1's link brought up no tap device within 5 s")
                          .arg(host.m_name);
            return false;
        }
        QThread::msleep(20);
    }
    // 40 ms with 10 ms of jitter becomes "40+10", without jitter just "40".
    QString delay = QString::number(link.delay.count());
    if (link.jitter.count() > 0)
        delay += QLatin1Char('+') + QString::number(link.jitter.count());
    QProcess *filter = startProcess({ QStringLiteral("wirefilter"), QStringLiteral("-v"),
        bridgeSide + QLatin1Char(':') + hostSide, QStringLiteral("-d"), delay });
    // A working filter keeps running, so one that ends within 300 ms has failed. Each delayed link
    // therefore takes at least this long to build.
    if (filter->waitForFinished(300)) {
        m_error = QStringLiteral("wirefilter ended: ") + QString::fromLocal8Bit(filter->readAll());
        return false;
    }
    return true;
}

// The process belongs to m_processes until tearDown() deletes it. The kernel sends the death
// signal when the thread that started the process ends, so the network must be built on a thread
// that lives as long as it is used.
QProcess *TestNetwork::startProcess(const QStringList &command)
{
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::MergedChannels);
    // Gone with the test, however it ends; its standard input stays open (a hub stops at its end).
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Output is read and dropped so that it does not pile up in memory during a long run.
    QObject::connect(process, &QProcess::readyRead, process, [process] { process->readAll(); });
    process->start(command.first(), command.mid(1));
    m_processes.append(process);
    return process;
}

void TestNetwork::tearDown()
{
    // Hubs and filters go first, as they hold the tap devices, then the hosts, and the bridge they
    // all hang on last.
    for (QProcess *process : m_processes) {
        process->kill();
        process->waitForFinished(2000);
        delete process;
    }
    m_processes.clear();
    for (auto it = m_hosts.crbegin(); it != m_hosts.crend(); ++it)
        removeNamespace(it->m_netns);
    m_hosts.clear();
    removeNamespace(m_bridgeNetns);
}

} // namespace olvex::test

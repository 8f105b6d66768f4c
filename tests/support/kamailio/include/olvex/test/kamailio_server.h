#pragma once

#include <olvex/test/server_place.h>

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <utility>

namespace olvex::test {

struct KamailioUser {
    QString name;
    QString password;
};

// A real Kamailio 5.6 for tests, on 127.0.0.1 or at a given place (then on the place's address): SIP
// registrar and proxy for WebSocket clients, digest authentication of the users below (REGISTER, and every
// request from them but ACK/CANCEL), no database. The port is picked once; start() may be called again
// after stop() and uses the same port.
class KamailioServer {
public:
    static inline const QString domain = QStringLiteral("olvex.test");
    static const QList<KamailioUser> &users(); // alice, bob, carol and a desk phone number
    static KamailioUser user(const QString &name);
    // The desk phone number of users(): a far end that a digits-only dial pad reaches.
    static const KamailioUser &dialableUser();

    explicit KamailioServer(ServerPlace place = {});
    ~KamailioServer(); // stops it; aborts the test when Kamailio processes remain
    KamailioServer(const KamailioServer &) = delete;
    KamailioServer &operator=(const KamailioServer &) = delete;

    // Starts Kamailio and waits until its port accepts connections; false with errorString() otherwise.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The two halves of start(), for starting other servers meanwhile.
    bool launch(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool waitUntilListening(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Stops the whole process group (main process and workers), turning the event loop while Kamailio shuts
    // down (it closes its WebSocket connections on the way out). False when a process of it is still there.
    bool stop();
    // Kills every Kamailio process at once (SIGKILL): a server that crashes, closing nothing itself.
    bool kill();
    bool isRunning() const;
    // Stops (true) or resumes every Kamailio process without closing a connection: a server that
    // stalls while the transport stays up.
    void freeze(bool frozen);

    // Before start(): WebSocket over TLS (wss) only, with this certificate and its key (PEM files).
    void serveTls(QString certificateFile, QString keyFile);

    // One more account besides users(), before start(): the demo stack's far-end extensions.
    void addUser(KamailioUser user) { m_extraUsers.append(std::move(user)); }
    // Before start(): a number that reaches a user's account, as a colleague's extension does.
    void addAlias(QString number, QString user) { m_aliases.append({ std::move(number), std::move(user) }); }
    // While running: calls to the user are answered 486 Busy Here without ringing it (on), or ring it
    // again; false with errorString() when Kamailio did not take it. Waits for kamcmd, 2 s at most.
    bool setDoNotDisturb(const QString &user, bool on);

    quint16 port() const { return m_port; }
    QUrl webSocketUrl() const; // ws://127.0.0.1:<port>, or wss://<address>:<port> with TLS
    QString errorString() const { return m_error; }
    // Everything Kamailio printed so far (it logs to stderr), for failing tests.
    QString output();

private:
    bool writeConfig();
    bool signalGroup(int signal, int graceMs);
    void keepOutput(const QByteArray &data);

    ServerPlace m_place;
    QString m_certificateFile;
    QString m_keyFile;
    QTemporaryDir m_dir;
    QProcess m_process;
    qint64 m_group = 0; // process group id while started
    quint16 m_port = 0;
    QString m_error;
    QByteArray m_output;
    QList<KamailioUser> m_extraUsers;
    QList<std::pair<QString, QString>> m_aliases; // number, user
};

} // namespace olvex::test

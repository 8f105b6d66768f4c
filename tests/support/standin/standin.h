#pragma once

#include "demo_data.h"
#include "standin_http.h"

#include <QHostAddress>
#include <QObject>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

class QWebSocket;

namespace olvex::standin {

class Server;

// What to do to the next requests that match: answer with another status, answer late,
// treat the bearer token as expired, or send a body that is not valid JSON.
struct Fault {
    QByteArray method {}; // empty: any method
    QString path {}; // a route pattern ("/api/v1/x/{id}"); empty: any path
    std::optional<int> status {};
    std::chrono::milliseconds delay { 0 };
    bool expiredToken = false;
    bool malformedJson = false;
    int times = 1; // how many matching requests it applies to; -1: all of them
};

// A session as the sign-in endpoint hands it out.
struct Session {
    QString token;
    QString refreshToken;
    qint64 userId = 0;
};

// The local stand-in for the hosted REST service: an HTTP server on 127.0.0.1 with the
// service's endpoints, demo data in memory, fault injection and a log of every request.
class Standin : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Reply(Standin &, const Request &)>;
    using UserHandler = std::function<Reply(Standin &, const Request &, DemoUser &)>;

    explicit Standin(QObject *parent = nullptr);
    ~Standin() override;

    // Port 0 picks a free port. Only ever binds a loopback address.
    bool start(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // Routes: "{name}" segments match one path segment, read back with Request::args.
    // A later route for the same method and pattern replaces the earlier one.
    void route(const QByteArray &method, const QString &pattern, Handler handler);
    // Like route(), but answers 401 unless the request carries a valid access token.
    void userRoute(const QByteArray &method, const QString &pattern, UserHandler handler);

    void injectFault(Fault fault);
    void clearFaults();

    // Every request received, in order (the stand-in's own admin paths excluded).
    const QList<Request> &requests() const { return m_log; }
    QList<Request> requests(const QByteArray &method, const QString &path) const;
    void clearLog();

    // Sessions: issued at sign-in, renewed with the refresh token.
    Session openSession(qint64 userId);
    std::optional<Session> renewSession(const QString &refreshToken, bool rotateRefreshToken = true);
    void expireToken(const QString &token);
    void expireAllTokens();
    void endSession(const QString &token);
    // The user whose valid access token the request carries.
    DemoUser *authenticate(const Request &request);

    DemoData &demo() { return m_demo; }

    // Per-instance data of one feature's routes, made on first use.
    template <class T> T &data()
    {
        auto &slot = m_data[std::type_index(typeid(T))];
        if (!slot.has_value())
            slot = std::make_shared<T>();
        return *std::any_cast<std::shared_ptr<T> &>(slot);
    }

signals:
    // A WebSocket upgrade on the stand-in's port; the socket belongs to the stand-in.
    void webSocketConnected(QWebSocket *socket);

private:
    friend class Server;
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    struct ArmedFault {
        Fault fault;
        QStringList segments;
    };

    void dispatch(Request request, std::function<void(const Reply &)> respond);
    Reply answer(Request &request);
    Reply admin(const Request &request);
    std::optional<Fault> takeFault(const Request &request);
    static std::optional<QHash<QString, QString>> match(const QStringList &pattern, const QString &path);

    std::unique_ptr<Server> m_server;
    quint16 m_port = 0;
    QList<Route> m_routes;
    QList<ArmedFault> m_faults;
    QList<Request> m_log;
    QString newToken(const char *kind);

    QHash<QString, Session> m_sessions; // by refresh token
    QHash<QString, QString> m_refreshByToken;
    int m_issued = 0;
    DemoData m_demo;
    std::unordered_map<std::type_index, std::any> m_data;
};

// Registers one feature's routes with every Standin that is created. Put one at namespace
// scope in the feature's own file:
//   static StandinRoutes contactsRoutes([](Standin &s) { s.userRoute("GET", "/api/v1/mobile/contacts", ...);
//   });
class StandinRoutes {
public:
    using Install = std::function<void(Standin &)>;
    explicit StandinRoutes(Install install);
    static const QList<Install> &all();
};

} // namespace olvex::standin

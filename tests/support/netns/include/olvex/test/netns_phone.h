#pragma once

#include <olvex/test/test_network.h>

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace olvex::test {

// One second of a call as a phone measured it (see tests/support/netns/phone/main.cpp).
struct MediaSecond {
    qint64 atMs = 0; // NetnsPhone::now() when it arrived
    int received = 0; // audio packets decoded
    int sent = 0;
    int steps = 0; // RTP timestamp steps seen on the wire
    int badSteps = 0; // of them, not one 20 ms frame
    int level = 0; // received audio, per mille of full scale
};

// Drives an olvex-netns-phone on a test host: one end of a call with the real engine, signed in to a
// stand-in on the host's loopback. Commands go to its input, its report lines are kept with their
// arrival time. The destructor ends it (its input closed, then killed after 5 s).
class NetnsPhone {
public:
    struct Options {
        qint64 demoUser = 1; // 1: Kamailio's alice, 2: bob
        QString sipUrl;
        QStringList iceUrls; // one entry with these URLs
        QString iceUsername;
        QString iceCredential;
        QString caFile;
        double toneHz = 440;
        QString apiUrl; // another REST base URL than its own stand-in's
        QString realtimeUrl; // a real-time server to connect to
    };

    NetnsPhone(const TestHost &host, Options options);
    ~NetnsPhone();
    NetnsPhone(const NetnsPhone &) = delete;
    NetnsPhone &operator=(const NetnsPhone &) = delete;

    bool start();
    void send(const QString &command);
    // Milliseconds on the monotonic clock (CLOCK_MONOTONIC), which every phone of the run shares.
    static qint64 now();

    struct Line {
        qint64 atMs; // now() when it arrived
        QString text;
    };
    const QList<Line> &lines() const { return m_lines; }
    // The newest line starting with `prefix` (and a blank), its rest; none when there is none.
    std::optional<QString> last(const QString &prefix) const;
    // When the first line starting with `prefix` came at or after `sinceMs`; -1 when none did.
    qint64 firstAt(const QString &prefix, qint64 sinceMs = 0) const;
    int count(const QString &line, qint64 sinceMs = 0) const;

    QString status() const { return last(QStringLiteral("status")).value_or(QString()); }
    // The call shown: "<status> <reconnecting> <reason>".
    QString call() const { return last(QStringLiteral("call")).value_or(QString()); }
    QString callStatus() const { return call().section(QLatin1Char(' '), 0, 0); }
    QString endReason() const { return call().section(QLatin1Char(' '), 2); }
    // A monotonic time (µs) the phone reported: "active-at", "connected-at", "audio-at".
    qint64 reportedUs(const QString &what) const;
    QList<MediaSecond> media(qint64 sinceMs = 0, qint64 untilMs = std::numeric_limits<qint64>::max()) const;
    QList<QJsonObject> qualityReports() const;

    // Its error output and report lines, for a failing check.
    QString transcript() const;

private:
    TestHost m_host;
    Options m_options;
    QProcess m_process;
    QList<Line> m_lines;
    QByteArray m_errors;
};

// Median of the packets per second over these seconds, each way.
struct Rates {
    int received = 0;
    int sent = 0;
};
Rates medianRates(const QList<MediaSecond> &seconds);

} // namespace olvex::test

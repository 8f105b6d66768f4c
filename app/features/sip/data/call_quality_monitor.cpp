/*
 * Rates the audio of one running call and sends the rating to the server. One timer takes samples:
 * takeSample asks the peer connection for its statistics, fromStats turns them into metrics with
 * the help of the previous totals, and the result replaces m_current. A second timer sends
 * whatever m_current holds at that moment, so samples replaced between two reports are not
 * averaged in. Start and stop both advance a generation counter, by which a read that finishes
 * late is recognised and dropped.
 */
#include "call_quality_monitor.h"

#include "features/calls/data/call_control_api.h"

#include <olvex/platform/webrtc_media.h>

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace olvex {

namespace {
#ifdef NDEBUG
// Release builds start at info level, so the debug lines below stay silent until a logging rule
// turns them on.
Q_LOGGING_CATEGORY(lcQuality, "olvex.sip.quality", QtInfoMsg)
#else
Q_LOGGING_CATEGORY(lcQuality, "olvex.sip.quality")
#endif

double number(const QVariantMap &report, const char *key)
{
    // A missing key reads as 0, so a report that lacks a field does not fail.
    return report.value(QLatin1String(key)).toDouble();
}
qint64 counter(const QVariantMap &report, const char *key)
{
    return qint64(number(report, key));
}

// The arguments are taken by value because the coroutine outlives the caller's statement: its own
// shared_ptr keeps the API object alive until the request is done.
QCoro::Task<void> sendReport(std::shared_ptr<CallControlApi> api, QString callUuid, QJsonObject body)
{
    co_await api->reportCallQuality(std::move(callUuid), std::move(body));
}
} // namespace

const Provider<CallQualityMonitor> callQualityMonitorProvider { QStringLiteral("callQualityMonitorProvider"),
    [](ProviderContainer &c) {
        return makeProvided<CallQualityMonitor>(c.readShared(callControlApiProvider));
    } };

QJsonObject QualityMetrics::toReportJson() const
{
    QJsonObject body { { QStringLiteral("mos_score"), mosScore }, { QStringLiteral("jitter_ms"), jitterMs },
        { QStringLiteral("packet_loss_percent"), packetLossPercent },
        { QStringLiteral("latency_ms"), latencyMs }, { QStringLiteral("packets_sent"), packetsSent },
        { QStringLiteral("packets_received"), packetsReceived },
        { QStringLiteral("packets_lost"), packetsLost },
        { QStringLiteral("bytes_received"), bytesReceived } };
    // An unknown codec is left out of the body instead of being sent empty.
    if (codec)
        body.insert(QStringLiteral("codec"), *codec);
    return body;
}

QualityMetrics QualityMetrics::fromStats(
    const QList<QVariantMap> &reports, qint64 lastPacketsReceived, qint64 lastPacketsLost)
{
    QualityMetrics m;
    double roundTripTime = 0;
    for (const QVariantMap &report : reports) {
        const QString type = report.value(QStringLiteral("type")).toString();
        // Codec entries are handled before the audio filter below and are recognised by their MIME
        // type: "audio/opus" gives "opus".
        if (type == u"codec") {
            const QString mime = report.value(QStringLiteral("mimeType")).toString();
            if (mime.startsWith(u"audio/"))
                m.codec = mime.mid(6);
            continue;
        }
        if (report.value(QStringLiteral("kind")).toString() != u"audio")
            continue;
        if (type == u"inbound-rtp") {
            m.packetsReceived = counter(report, "packetsReceived");
            m.packetsLost = counter(report, "packetsLost");
            // The statistics give jitter and round-trip time in seconds; the metrics hold
            // milliseconds.
            m.jitterMs = number(report, "jitter") * 1000;
            m.bytesReceived = counter(report, "bytesReceived");
        } else if (type == u"outbound-rtp") {
            m.packetsSent = counter(report, "packetsSent");
        } else if (type == u"remote-inbound-rtp") {
            roundTripTime = number(report, "roundTripTime");
        }
    }
    // A falling total (duplicates counted back) is no loss.
    const qint64 lost = std::max<qint64>(m.packetsLost - lastPacketsLost, 0);
    const qint64 received = std::max<qint64>(m.packetsReceived - lastPacketsReceived, 0);
    // The counters are totals since the stream began, so the window is a difference. With 1000
    // received and 10 lost before, and 1190 and 20 now, it holds 190 + 10 = 200 packets and the
    // loss is 5%.
    m.windowPackets = lost + received;
    m.packetLossPercent = m.windowPackets == 0 ? 0.0 : 100.0 * double(lost) / double(m.windowPackets);
    m.latencyMs = qint64(std::round(roundTripTime * 1000 / 2));
    m.mosScore = olvex::mosScore(m.jitterMs, double(m.latencyMs), m.packetLossPercent);
    return m;
}

// Delay and loss each take points off a rating of 93.2, which the last line maps to a score. With
// 20 ms jitter, 100 ms latency and 5% loss the delay is 150, costing 3.6 + 3.3, and the loss costs
// 15.8; r is about 70.5 and the score about 3.6. The result is never below 1, which leaves 0 free
// to mean "not measured".
double mosScore(double jitterMs, double latencyMs, double packetLossPercent)
{
    const double delay = latencyMs + 2 * jitterMs + 10;
    double delayImpairment = 0.024 * delay;
    if (delay > 120)
        delayImpairment += 0.11 * (delay - 120);
    const double lossImpairment = 95 * packetLossPercent / (packetLossPercent + 25);
    const double r = std::clamp(93.2 - delayImpairment - lossImpairment, 0.0, 100.0);
    return std::clamp(1 + 0.035 * r + 0.000007 * r * (r - 60) * (100 - r), 1.0, 5.0);
}

CallQualityMonitor::CallQualityMonitor(
    std::shared_ptr<CallControlApi> api, Intervals intervals, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
{
    m_statsTimer.setInterval(intervals.stats);
    m_reportTimer.setInterval(intervals.report);
    connect(&m_statsTimer, &QTimer::timeout, this, [this] { takeSample(); });
    connect(&m_reportTimer, &QTimer::timeout, this, &CallQualityMonitor::report);
}

void CallQualityMonitor::start(QString callUuid, PeerConnectionSource peerConnection)
{
    stop();
    ++m_generation;
    m_peerConnection = std::move(peerConnection);
    m_callUuid = std::move(callUuid);
    m_lastPacketsReceived = 0;
    m_lastPacketsLost = 0;
    qCDebug(lcQuality).noquote() << "CallQualityMonitor: Started for call" << *m_callUuid;
    m_statsTimer.start();
    m_reportTimer.start();
}

void CallQualityMonitor::stop()
{
    // The order matters: report() needs m_callUuid and m_current, so both are cleared only after
    // the last report has been handed over.
    ++m_generation;
    m_statsTimer.stop();
    m_reportTimer.stop();
    m_peerConnection = {};
    if (m_callUuid) {
        report();
        qCDebug(lcQuality).noquote() << "CallQualityMonitor: Stopped for call" << *m_callUuid;
    }
    m_callUuid.reset();
    m_current = {};
}

void CallQualityMonitor::report()
{
    // A score of 0 means no sample has arrived since the start, as when a call ends before the
    // first tick of the sampling timer.
    if (!m_callUuid || m_current.mosScore == 0)
        return;
    // Silence on the wire is no measure of quality: a dead path would otherwise read as a perfect call.
    if (m_current.windowPackets == 0) {
        qCDebug(lcQuality).noquote() << "CallQualityMonitor: No packets in this window, nothing reported";
        return;
    }
    sendReport(m_api, *m_callUuid, m_current.toReportJson());
}

QCoro::Task<void> CallQualityMonitor::takeSample()
{
    platform::PeerConnection *connection = m_peerConnection ? m_peerConnection() : nullptr;
    // One read at a time: a tick that comes while the last read is still pending is skipped.
    if (!connection || m_sampling)
        co_return;
    m_sampling = true;
    const quint64 generation = m_generation;
    QPointer<CallQualityMonitor> self(this);
    try {
        const QList<QVariantMap> reports = co_await connection->getStats();
        // The monitor may have been destroyed during the wait, so no member is touched before this
        // check.
        if (!self)
            co_return;
        // Cleared before the generation test, since a dropped read must still let the next
        // monitoring take samples.
        m_sampling = false;
        if (generation != m_generation)
            co_return;
        const QualityMetrics sample
            = QualityMetrics::fromStats(reports, m_lastPacketsReceived, m_lastPacketsLost);
        m_lastPacketsReceived = sample.packetsReceived;
        m_lastPacketsLost = sample.packetsLost;
        m_current = sample;
        if (onMetricsUpdated)
            onMetricsUpdated(sample);
        if (sample.mosScore > 0 && sample.mosScore < 3) {
            qCDebug(lcQuality).noquote()
                << QStringLiteral("CallQualityMonitor: Poor quality - MOS: %1, jitter: %2ms, loss: %3%")
                       .arg(sample.mosScore, 0, 'f', 1)
                       .arg(sample.jitterMs, 0, 'f', 0)
                       .arg(sample.packetLossPercent, 0, 'f', 1);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_sampling = false;
        qCDebug(lcQuality).noquote() << "CallQualityMonitor: Stats collection error:" << e.what();
    }
}

} // namespace olvex

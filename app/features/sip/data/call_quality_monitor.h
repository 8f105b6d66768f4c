#pragma once

#include "core/state/provider_container.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace olvex {

class CallControlApi;

namespace platform {
class PeerConnection;
}

// One sample of a call's audio quality; the zero sample when nothing has been measured.
struct QualityMetrics {
    Q_GADGET
    QML_VALUE_TYPE(qualityMetrics)
    Q_PROPERTY(double mosScore MEMBER mosScore)
    Q_PROPERTY(double jitterMs MEMBER jitterMs)
    Q_PROPERTY(double packetLossPercent MEMBER packetLossPercent)
    Q_PROPERTY(qint64 latencyMs MEMBER latencyMs)
    Q_PROPERTY(QString codec READ codecText)
public:
    double mosScore = 0.0;
    double jitterMs = 0.0;
    double packetLossPercent = 0.0; // of the packets since the previous sample
    qint64 latencyMs = 0; // one way: half the round-trip time
    qint64 packetsSent = 0;
    qint64 packetsReceived = 0;
    qint64 packetsLost = 0;
    qint64 bytesReceived = 0;
    std::optional<QString> codec; // "opus", as the media stack names it
    // Received or lost since the previous sample: none means there is nothing to rate.
    qint64 windowPackets = 0;

    bool operator==(const QualityMetrics &) const = default;
    QString codecText() const { return codec.value_or(QString()); }

    // The body of a quality report.
    QJsonObject toReportJson() const;

    // A sample from a peer connection's statistics; the loss share counts the packets
    // since the totals of the previous sample.
    static QualityMetrics fromStats(
        const QList<QVariantMap> &reports, qint64 lastPacketsReceived, qint64 lastPacketsLost);
};

// A simplified ITU-T G.107 E-model: 1.0 (bad) to 4.5.
double mosScore(double jitterMs, double latencyMs, double packetLossPercent);

struct QualityMonitorIntervals {
    std::chrono::milliseconds stats { 5000 };
    std::chrono::milliseconds report { 10000 };
};

// Samples the active call's media statistics and reports them to the server, every
// `report` interval and once more when monitoring stops.
class CallQualityMonitor : public QObject {
    Q_OBJECT
public:
    using Intervals = QualityMonitorIntervals;
    // Looks up the monitored call's peer connection at each sample: none once the call is gone.
    using PeerConnectionSource = std::function<platform::PeerConnection *()>;

    explicit CallQualityMonitor(
        std::shared_ptr<CallControlApi> api, Intervals intervals = Intervals(), QObject *parent = nullptr);

    // Stops (and reports) a monitoring still running, then starts afresh.
    void start(QString callUuid, PeerConnectionSource peerConnection);
    void stop();

    std::function<void(const QualityMetrics &)> onMetricsUpdated;

    const QualityMetrics &currentSample() const { return m_current; }
    const std::optional<QString> &callUuid() const { return m_callUuid; }
    bool isMonitoring() const { return m_callUuid.has_value(); }

private:
    QCoro::Task<void> takeSample();
    void report();

    std::shared_ptr<CallControlApi> m_api;
    QTimer m_statsTimer;
    QTimer m_reportTimer;
    PeerConnectionSource m_peerConnection;
    std::optional<QString> m_callUuid;
    qint64 m_lastPacketsReceived = 0;
    qint64 m_lastPacketsLost = 0;
    QualityMetrics m_current;
    // Bumped by every start and stop, so that a sample still being read is dropped.
    quint64 m_generation = 0;
    bool m_sampling = false;
};

extern const Provider<CallQualityMonitor> callQualityMonitorProvider;

} // namespace olvex

Q_DECLARE_METATYPE(olvex::QualityMetrics)

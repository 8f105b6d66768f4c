/*
 * Keeps one quality sample for QML and announces its changes. A new sample goes through setState()
 * into the state cell, and views read it back through the state property.
 */
#pragma once

#include "features/sip/data/call_quality_monitor.h"

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The latest quality sample of the active call, written by the telephony controller.
class CallQualityNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by callQualityMetricsProvider")
    Q_PROPERTY(olvex::QualityMetrics state READ state NOTIFY stateChanged)

public:
    using QObject::QObject;

    const QualityMetrics &state() const { return m_state.get(); }
    void setState(QualityMetrics next)
    {
        // The cell's answer decides whether to signal, so a sample it reports as unchanged wakes
        // no binding.
        if (m_state.replace(std::move(next)))
            emit stateChanged();
    }

signals:
    void stateChanged();

private:
    StateCell<QualityMetrics> m_state;
};

extern const Provider<CallQualityNotifier> callQualityMetricsProvider;

} // namespace olvex

#pragma once

#include "core/state/provider_container.h"
#include "core/state/state_cell.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvex {

// The app-wide selected outbound line (a line id, none = no line). The server keeps the
// same choice as the user's active number: it is fetched once when the notifier is built
// and written back on every selection.
class SelectedCallerIdNotifier : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by selectedCallerIdProvider")
    Q_PROPERTY(QVariant state READ stateValue NOTIFY stateChanged)

public:
    // Starts fetching the active number at once.
    explicit SelectedCallerIdNotifier(ProviderContainer &container, QObject *parent = nullptr);

    const std::optional<qint64> &state() const { return m_state.get(); }

    // Never fails; returns when the server has been told (if it had to be).
    QCoro::Task<void> select(std::optional<qint64> id);
    Q_INVOKABLE void startSelect(const QVariant &id);

signals:
    void stateChanged();

private:
    QCoro::Task<void> loadActiveNumber();
    QVariant stateValue() const { return m_state.get() ? QVariant(*m_state.get()) : QVariant(); }
    void setState(std::optional<qint64> next);

    ProviderContainer &m_container;
    StateCell<std::optional<qint64>> m_state;
};

extern const Provider<SelectedCallerIdNotifier> selectedCallerIdProvider;

// The number that goes out as the caller ID of a call started now (none: no such header).
// Reads the selection and the user's lines; the first read starts the active-number fetch.
std::optional<QString> resolveSelectedOutboundCallerNumber(ProviderContainer &container);

} // namespace olvex

#pragma once

#include <olvex/platform/system_appearance.h>

#include <session_bus.h>

#include <QDBusConnection>
#include <QDBusVariant>

#include <chrono>
#include <optional>

namespace olvex::plugins {

// The colour scheme of the freedesktop settings portal ("org.freedesktop.appearance",
// "color-scheme": 1 prefers dark). Without a bus, the shared session bus, reached on first use.
class PortalSystemAppearance : public platform::SystemAppearance {
    Q_OBJECT
public:
    // Long enough for a running portal on a loaded machine, short enough not to be felt.
    static constexpr std::chrono::milliseconds defaultReadLimit { 200 };

    explicit PortalSystemAppearance(std::optional<QDBusConnection> bus = std::nullopt,
        std::chrono::milliseconds readLimit = defaultReadLimit);

    QCoro::Task<std::optional<bool>> prefersDark() override;

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    LazySessionBus m_bus;
    std::chrono::milliseconds m_readLimit;
    bool m_watching = false;
};

} // namespace olvex::plugins

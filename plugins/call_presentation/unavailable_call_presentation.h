#pragma once

#include <olvex/platform/services.h>

namespace olvex::plugins {

// The desktop has no system-wide incoming-call presentation; every call fails with PluginError.
class UnavailableCallPresentation : public platform::CallPresentation {
public:
    QCoro::Task<void> endCall(QString id) override;
    QCoro::Task<void> setCallConnected(QString id) override;
};

} // namespace olvex::plugins

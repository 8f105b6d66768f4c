#pragma once

#include <olvex/platform/services.h>

namespace olvex::plugins {

// No push service reaches a desktop process here: both halves are registered so that callers
// get a clear PluginError instead of a missing plug-in.
class UnavailablePushMessagingCore : public platform::PushMessagingCore {
public:
    QCoro::Task<void> initializeApp() override;
};

class UnavailablePushMessaging : public platform::PushMessaging {
public:
    QCoro::Task<QString> getToken() override;
    QCoro::Task<void> deleteToken() override;
};

} // namespace olvex::plugins

#pragma once

#include <olvex/platform/services.h>

namespace olvex::plugins {

// Connectivity as the system's network information backend reports it.
class NetworkConnectivity : public platform::Connectivity {
    Q_OBJECT
public:
    // Loads the system's backend and follows it; until then the state is unknown, which counts as
    // online. Loading takes milliseconds that the first frame need not wait for.
    void watch();
    bool isOnline() const override;

private:
    bool m_online = true;
};

} // namespace olvex::plugins

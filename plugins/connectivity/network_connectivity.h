#pragma once

#include <olvex/platform/services.h>

namespace olvex::plugins {

// Connectivity as the system's network information backend reports it.
class NetworkConnectivity : public platform::Connectivity {
    Q_OBJECT
public:
    NetworkConnectivity();
    bool isOnline() const override;

private:
    bool m_online = true;
};

} // namespace olvex::plugins

#include "network_connectivity.h"

#include <QNetworkInformation>

namespace olvex::plugins {

namespace {

// Only a known disconnection counts as offline: without a backend (no NetworkManager) the
// state is unknown, and a server on the local network or site is still reachable.
bool reachable(QNetworkInformation::Reachability reachability)
{
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

NetworkConnectivity::NetworkConnectivity()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto *information = QNetworkInformation::instance();
    m_online = reachable(information->reachability());
    connect(information, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) {
            const bool online = reachable(reachability);
            if (online == m_online)
                return;
            m_online = online;
            emit onlineChanged(online);
        });
}

bool NetworkConnectivity::isOnline() const { return m_online; }

} // namespace olvex::plugins

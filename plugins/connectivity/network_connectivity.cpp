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

void NetworkConnectivity::watch()
{
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    auto *information = QNetworkInformation::instance();
    if (const bool online = reachable(information->reachability()); online != m_online) {
        m_online = online;
        emit onlineChanged(online);
    }
    connect(information, &QNetworkInformation::reachabilityChanged, this,
        [this](QNetworkInformation::Reachability reachability) {
            const bool online = reachable(reachability);
            if (online == m_online)
                return;
            m_online = online;
            emit onlineChanged(online);
        });
}

bool NetworkConnectivity::isOnline() const
{
    return m_online;
}

} // namespace olvex::plugins

#pragma once

#include <QString>
#include <QStringList>

namespace olvex::standin {

// Where the telephony configuration points: a Kamailio of the test run and a loopback STUN/TURN.
// Tests set it through Standin::data<TelephonyData>(); the program takes OLVEX_STANDIN_SIP_URL and
// OLVEX_STANDIN_ICE_URL. Nothing ever names a public host.
struct TelephonyData {
    TelephonyData();
    QString webSocketUrl;
    QStringList iceUrls;
    QString iceUsername;
    QString iceCredential;
};

} // namespace olvex::standin

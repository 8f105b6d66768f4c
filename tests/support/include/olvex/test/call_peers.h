#pragma once

// The peers a test with real calls needs, on loopback for the whole test case: the test
// Kamailio and a coturn for STUN and TURN (link olvex_test_kamailio and olvex_test_coturn).
#include "olvex/test/kamailio_server.h"
#include <coturn_server.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTest>

namespace olvex::test {

struct CallPeers {
    KamailioServer kamailio;
    CoturnServer turn;

    // Why the peers did not start; empty once both run.
    QString start()
    {
        if (!kamailio.start())
            return kamailio.errorString();
        QString error;
        return turn.start(&error) ? QString() : error;
    }
    QString stunUrl() const { return turn.stunUrl(); }
};

} // namespace olvex::test

// In initTestCase: without a sound server Qt Multimedia and the media engine see no devices, so
// the test case is skipped; otherwise the peers start or the test case fails.
#define OLVEX_START_CALL_PEERS(peers)                                                                        \
    do {                                                                                                     \
        if (QMediaDevices::audioOutputs().isEmpty())                                                         \
            QSKIP("No sound server: run under scripts/test (a private PulseAudio with a null sink)");        \
        const QString peersError = (peers).start();                                                          \
        QVERIFY2(peersError.isEmpty(), qPrintable(peersError));                                              \
    } while (false)

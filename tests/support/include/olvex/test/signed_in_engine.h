#pragma once

// Alex (Kamailio's "alice") signed in against the stand-in, with the real engine and media
// registering on a test Kamailio and ICE on a loopback STUN server. Needs tests/integration/auth
// on the include path and the WebRTC and audio-player plug-ins linked.
#include "auth_fixture.h"

#include "features/sip/presentation/sip_controller.h"

#include "olvex/test/kamailio_server.h"
#include <olvex/webrtc/gst_webrtc_media.h>
#include <qt_audio_player.h>
#include <telephony_data.h>

namespace olvex::testing {

struct SignedInEngine : AuthFixture {
    SignedInEngine(const test::KamailioServer &kamailio, const QString &stunUrl, double testToneHz = 660)
    {
        registry.registerPlugin<platform::WebRtcMedia>(webrtc::createGstWebRtcMedia(
            { .loopbackOnly = true, .testToneHz = testToneHz, .playoutToDevice = false }));
        registry.registerPlugin<platform::AudioPlayer>(std::make_shared<plugins::QtAudioPlayer>());
        auto &telephony = server.data<standin::TelephonyData>();
        telephony.webSocketUrl = kamailio.webSocketUrl().toString();
        telephony.iceUrls = { stunUrl };
        storeSession();
    }
    ~SignedInEngine()
    {
        auto stop = container->read(sipControllerProvider).disconnect();
        QTest::qWait(50);
    }
    SipController &sip() { return container->read(sipControllerProvider); }
};

} // namespace olvex::testing

import QtQuick
import QtTest
import Olvex.Core
import Olvex.Shared

TestCase {
    id: testCase
    name: "StatusWidgets"
    width: 400
    height: 200
    visible: true
    when: windowShown

    // A warning from a shared view (a failed binding, a missing type) is a fault.
    function init() {
        failOnWarning(/./);
    }

    Component {
        id: bannerComponent
        SipStatusBanner {
            width: 360
        }
    }
    Component {
        id: indicatorComponent
        SignalQualityIndicator {
            size: 18
        }
    }

    function test_banner_data() {
        return [{
                "tag": "disconnected",
                "status": SipConnectionStatus.Disconnected,
                "message": "",
                "text": "Disconnected",
                "color": "#6B7280",
                "icon": "cloud_off",
                "spinner": false,
                "refresh": true
            }, {
                "tag": "connecting",
                "status": SipConnectionStatus.Connecting,
                "message": "",
                "text": "Connecting...",
                "color": "#F59E0B",
                "icon": "cloud_sync",
                "spinner": true,
                "refresh": false
            }, {
                "tag": "connected, not registered",
                "status": SipConnectionStatus.Connected,
                "message": "",
                "text": "Connected",
                "color": "#F59E0B",
                "icon": "cloud_sync",
                "spinner": false,
                "refresh": false
            }, {
                "tag": "error with message",
                "status": SipConnectionStatus.Error,
                "message": "<b>403</b> Forbidden",
                "text": "Error",
                "color": "#EF4444",
                "icon": "cloud_off",
                "spinner": false,
                "refresh": true
            },];
    }
    function test_banner(data) {
        const banner = createTemporaryObject(bannerComponent, testCase, {
                "status": data.status,
                "errorMessage": data.message
            });
        verify(banner.visible);
        verify(banner.height > 0);
        const text = findChild(banner, "statusText");
        compare(text.text, data.text);
        verify(Qt.colorEqual(text.color, data.color));
        verify(Qt.colorEqual(banner.color, Qt.rgba(banner.statusColor.r, banner.statusColor.g, banner.statusColor.b, 0.1)));
        const icon = findChild(banner, "statusIcon");
        compare(icon.text, data.icon);
        compare(icon.size, 20);
        verify(Qt.colorEqual(icon.color, data.color));
        const spinner = findChild(banner, "spinner");
        compare(spinner.visible, data.spinner);
        compare(spinner.width, 16);
        compare(spinner.height, 16);
        compare(findChild(banner, "refreshIcon").visible, data.refresh);
        compare(findChild(banner, "refreshIcon").text, "refresh");
        const message = findChild(banner, "errorMessage");
        compare(message.visible, data.message.length > 0);
        if (data.message.length > 0) {
            // Server text is shown as typed, never as markup.
            compare(message.text, data.message);
            compare(message.textFormat, Text.PlainText);
            compare(message.font.pixelSize, 12);
            verify(Qt.colorEqual(message.color, Qt.rgba(text.color.r, text.color.g, text.color.b, 0.8)));
        }
    }

    SignalSpy {
        id: refreshSpy
        signalName: "refreshRequested"
    }

    // The refresh icon asks for a connection now; where there is none shown, a tap asks nothing.
    function test_bannerRefreshIconAsksToReconnect_data() {
        return [{
                "tag": "disconnected",
                "status": SipConnectionStatus.Disconnected,
                "asks": 1
            }, {
                "tag": "error",
                "status": SipConnectionStatus.Error,
                "asks": 1
            }, {
                "tag": "connecting",
                "status": SipConnectionStatus.Connecting,
                "asks": 0
            },];
    }
    function test_bannerRefreshIconAsksToReconnect(data) {
        const banner = createTemporaryObject(bannerComponent, testCase, {
                "status": data.status
            });
        refreshSpy.clear();
        refreshSpy.target = banner;
        const icon = findChild(banner, "refreshIcon");
        waitForRendering(banner);
        mouseClick(banner, icon.mapToItem(banner, icon.width / 2, icon.height / 2).x, icon.mapToItem(banner, icon.width / 2, icon.height / 2).y);
        compare(refreshSpy.count, data.asks);
    }

    function test_bannerHiddenWhileRegistered() {
        const banner = createTemporaryObject(bannerComponent, testCase, {
                "status": SipConnectionStatus.Connecting
            });
        verify(banner.visible);
        banner.status = SipConnectionStatus.Registered;
        verify(!banner.visible);
        compare(banner.implicitHeight, 0);
        compare(banner.implicitWidth, 0);
        banner.status = SipConnectionStatus.Error;
        verify(banner.visible);
        compare(findChild(banner, "statusText").text, "Error");
    }

    function test_indicator_data() {
        return [{
                "tag": "disconnected",
                "status": SipConnectionStatus.Disconnected,
                "lit": 0,
                "color": "#9E9E9E"
            }, {
                "tag": "connecting",
                "status": SipConnectionStatus.Connecting,
                "lit": 1,
                "color": "#FF9800"
            }, {
                "tag": "connected",
                "status": SipConnectionStatus.Connected,
                "lit": 2,
                "color": "#FF9800"
            }, {
                "tag": "registered",
                "status": SipConnectionStatus.Registered,
                "lit": 4,
                "color": "#4CAF50"
            }, {
                "tag": "error",
                "status": SipConnectionStatus.Error,
                "lit": 0,
                "color": "#F44336"
            },];
    }
    function test_indicator(data) {
        const indicator = createTemporaryObject(indicatorComponent, testCase, {
                "status": data.status
            });
        const heights = [7.2, 10.8, 14.4, 18];
        const faint = Qt.rgba(Qt.color(data.color).r, Qt.color(data.color).g, Qt.color(data.color).b, 0.2);
        let lit = 0;
        for (let i = 0; i < 4; ++i) {
            const bar = findChild(indicator, "bar" + i);
            fuzzyCompare(bar.height, heights[i], 0.001);
            compare(bar.width, 4);
            compare(bar.radius, 1);
            // Bottom-aligned in a slot of 4 plus a 1-pixel margin each side.
            fuzzyCompare(bar.y + bar.height, 18, 0.001);
            compare(bar.x, 1);
            if (Qt.colorEqual(bar.color, data.color))
                ++lit;
            else
                verify(Qt.colorEqual(bar.color, faint), "bar " + i + " is " + bar.color);
            // Lit bars are the leftmost ones.
            compare(Qt.colorEqual(bar.color, data.color), i < data.lit);
        }
        compare(lit, data.lit);
        compare(indicator.implicitWidth, 24);
        compare(indicator.implicitHeight, 18);
    }
}

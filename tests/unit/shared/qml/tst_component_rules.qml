import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Olvex.Shared

// Every themed control loads and carries the shape rules of the themes.
TestCase {
    id: testCase
    name: "ComponentRules"
    width: 600
    height: 400
    visible: true
    when: windowShown

    // A warning from a shared view (a failed binding, a missing type) is a fault.
    function init() {
        failOnWarning(/./);
    }

    Component {
        id: button
        AppButton {
            text: "Sign in"
        }
    }
    Component {
        id: outlined
        AppOutlinedButton {
            text: "Cancel"
        }
    }
    Component {
        id: textButton
        AppTextButton {
            text: "Forgot password?"
        }
    }
    Component {
        id: chip
        AppChip {
            text: "Missed"
        }
    }
    Component {
        id: tile
        AppListTile {
            title: "Jane Doe"
            subtitle: "+1 555 0100"
        }
    }
    Component {
        id: card
        AppCard {
            Text {
                text: "x"
            }
        }
    }
    Component {
        id: dialog
        AppDialog {
            title: "Delete?"
        }
    }
    Component {
        id: bar
        MessageBar {
        }
    }
    Component {
        id: topBar
        AppTopBar {
            title: "Phone"
        }
    }
    Component {
        id: menu
        AppMenu {
        }
    }
    Component {
        id: fab
        AppFab {
            iconName: "dialpad"
        }
    }
    Component {
        id: spinner
        AppSpinner {
        }
    }

    function test_shapes_data() {
        return [{
                "tag": "raised button",
                "component": button,
                "radius": 12,
                "padH": 24,
                "padV": 14
            }, {
                "tag": "outlined button",
                "component": outlined,
                "radius": 12,
                "padH": 24,
                "padV": 14,
                "border": 1.5
            }, {
                "tag": "text button",
                "component": textButton,
                "radius": 8,
                "padH": 16,
                "padV": 10
            }, {
                "tag": "chip",
                "component": chip,
                "radius": 20,
                "padH": 12,
                "padV": 8
            }, {
                "tag": "list tile",
                "component": tile,
                "radius": 12,
                "padH": 20,
                "padV": 4
            }, {
                "tag": "card",
                "component": card,
                "radius": 16,
                "padH": 32,
                "padV": 24
            }, {
                "tag": "dialog",
                "component": dialog,
                "radius": 20
            }, {
                "tag": "message bar",
                "component": bar,
                "radius": 12
            }, {
                "tag": "pop-up menu",
                "component": menu,
                "radius": 12
            }, {
                "tag": "floating action button",
                "component": fab,
                "radius": 16
            },];
    }
    function test_shapes(data) {
        const control = createTemporaryObject(data.component, testCase);
        verify(control !== null);
        compare(control.background.radius, data.radius);
        if (data.padH !== undefined) {
            compare(control.leftPadding, data.padH);
            compare(control.rightPadding, data.padH);
            compare(control.topPadding, data.padV);
            compare(control.bottomPadding, data.padV);
        }
        if (data.border !== undefined)
            compare(control.background.border.width, data.border);
    }

    function test_chipSelection() {
        const c = createTemporaryObject(chip, testCase);
        verify(Qt.colorEqual(c.background.color, AppTheme.colors.surfaceContainerHighest));
        c.checked = true;
        verify(Qt.colorEqual(c.background.color, AppTheme.colors.primaryContainer));
    }

    function test_messageBarShowsTheLatestText() {
        const b = createTemporaryObject(bar, testCase);
        b.show("Call failed");
        tryVerify(() => b.opened, 1000);
        b.show("<i>Saved</i>");
        compare(b.contentItem.text, "<i>Saved</i>");
        compare(b.contentItem.textFormat, Text.PlainText);
        verify(Qt.colorEqual(b.background.color, AppTheme.colors.snackBar));
    }

    function test_raisedSurfaces() {
        compare(createTemporaryObject(menu, testCase).Material.elevation, 8);
        const f = createTemporaryObject(fab, testCase);
        compare(f.Material.elevation, 2);
        verify(Qt.colorEqual(f.background.color, AppTheme.colors.primary));
        compare(f.contentItem.text, "dialpad");
    }

    function test_progressIsPrimaryOnPrimaryContainer() {
        const s = createTemporaryObject(spinner, testCase);
        verify(Qt.colorEqual(s.color, AppTheme.colors.primary));
        verify(Qt.colorEqual(s.trackColor, AppTheme.colors.primaryContainer));
        verify(s.running);
    }

    function test_topBarTitle() {
        const t = createTemporaryObject(topBar, testCase);
        compare(t.background.color, AppTheme.colors.surface);
        compare(t.implicitHeight, 56);
    }
}

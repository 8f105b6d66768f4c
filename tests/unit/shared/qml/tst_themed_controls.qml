import QtQuick
import QtTest
import Olvex.Shared

TestCase {
    id: testCase
    name: "ThemedControls"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // A warning from a shared view (a failed binding, a missing type) is a fault.
    function init() {
        failOnWarning(/./);
    }

    Component {
        id: fieldComponent
        AppTextField {
            width: 300
            label: "Email"
        }
    }
    Component {
        id: otherComponent
        AppTextField {
            width: 300
            y: 120
        }
    }
    Component {
        id: panelComponent
        LiquidGlassPanel {
            width: 200
            height: 100
            borderRadius: 24
            blur: 14
        }
    }

    function cleanup() {
        ThemeMode.mode = ThemeMode.Light;
    }

    Component {
        id: backdropComponent
        Rectangle {
            width: 400
            height: 300
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: "#0066FF"
                }
                GradientStop {
                    position: 1
                    color: "#00B8D4"
                }
            }
        }
    }

    // Over a source the panel blurs it where the renderer can (not on the software one).
    function test_glassOverASource() {
        const backdrop = createTemporaryObject(backdropComponent, testCase);
        const panel = createTemporaryObject(panelComponent, testCase, {
                "source": backdrop,
                "x": 40,
                "y": 30
            });
        compare(panel.blurs, GraphicsInfo.api !== GraphicsInfo.Software);
        // The effects are loaded only where they draw.
        const blur = findChild(panel, "glassBlur");
        compare(blur.status, panel.blurs ? Loader.Ready : Loader.Null);
        waitForRendering(panel);
        panel.blur = 0;
        verify(!panel.blurs);
        compare(blur.status, Loader.Null);
    }

    Component {
        id: blurComponent
        LiquidGlassBlur {
            width: 200
            height: 100
        }
    }

    // The blurred backdrop builds over a panel's source wherever it is loaded.
    function test_glassBlurBuilds() {
        const backdrop = createTemporaryObject(backdropComponent, testCase);
        const panel = createTemporaryObject(panelComponent, testCase, {
                "source": backdrop,
                "x": 40,
                "y": 30
            });
        const blur = createTemporaryObject(blurComponent, panel, {
                "panel": panel
            });
        verify(blur);
        waitForRendering(panel);
    }

    function test_fieldBorder_data() {
        return [{
                "tag": "light",
                "mode": ThemeMode.Light
            }, {
                "tag": "dark",
                "mode": ThemeMode.Dark
            }];
    }
    function test_fieldBorder(data) {
        ThemeMode.mode = data.mode;
        const field = createTemporaryObject(fieldComponent, testCase);
        const other = createTemporaryObject(otherComponent, testCase);
        const background = findChild(field, "fieldBackground");
        compare(background.border.width, 0);
        field.forceActiveFocus();
        tryVerify(() => field.activeFocus);
        compare(background.border.width, 2);
        tryVerify(() => Qt.colorEqual(background.border.color, AppTheme.target.primary), 1000);
        // The label floats once the field has focus.
        const label = findChild(field, "fieldLabel");
        tryVerify(() => label.font.pixelSize === 12, 1000);
        other.forceActiveFocus();
        tryVerify(() => !field.activeFocus);
        compare(background.border.width, 0);
    }

    function test_fieldError() {
        const field = createTemporaryObject(fieldComponent, testCase, {
                "errorText": "Email is required"
            });
        const background = findChild(field, "fieldBackground");
        compare(background.border.width, 1.5);
        verify(Qt.colorEqual(background.border.color, AppTheme.colors.error));
        const error = findChild(field, "fieldError");
        verify(error.visible);
        compare(error.text, "Email is required");
        // The message sits below the filled box, inside the control's height.
        verify(error.y >= background.height);
        verify(error.y + error.height <= field.height + 1);
    }

    function test_glassFill_data() {
        return [{
                "tag": "light, opaque",
                "mode": ThemeMode.Light,
                "opacity": 0.88,
                "alpha": 0.88,
                "rgb": "#EEF3FB"
            }, {
                "tag": "light, faint",
                "mode": ThemeMode.Light,
                "opacity": 0.1,
                "alpha": 0.1,
                "rgb": "#EEF3FB"
            }, {
                "tag": "dark ignores opacity, 0.88",
                "mode": ThemeMode.Dark,
                "opacity": 0.88,
                "alpha": 0.1,
                "rgb": "#FFFFFF"
            }, {
                "tag": "dark ignores opacity, 0.1",
                "mode": ThemeMode.Dark,
                "opacity": 0.1,
                "alpha": 0.1,
                "rgb": "#FFFFFF"
            },];
    }
    function test_glassFill(data) {
        ThemeMode.mode = data.mode;
        const panel = createTemporaryObject(panelComponent, testCase, {
                "fillOpacity": data.opacity
            });
        const fill = findChild(panel, "glassFill");
        const rgb = Qt.color(data.rgb);
        verify(Qt.colorEqual(fill.color, Qt.rgba(rgb.r, rgb.g, rgb.b, data.alpha)), "fill is " + fill.color);
        compare(fill.radius, 24);
    }

    // Every colour role of the themes is eased into `colors`: none stays behind or unset.
    function test_everyRoleFollowsTheMode_data() {
        return [{
                "tag": "to dark",
                "from": ThemeMode.Light,
                "mode": ThemeMode.Dark
            }, {
                "tag": "to light",
                "from": ThemeMode.Dark,
                "mode": ThemeMode.Light
            }];
    }
    function test_everyRoleFollowsTheMode(data) {
        const paletteOf = mode => mode === ThemeMode.Dark ? AppTheme.dark : AppTheme.light;
        const roles = Object.keys(AppTheme.light).filter(k => AppTheme.light[k] !== null && AppTheme.light[k].hslHue !== undefined);
        verify(roles.length > 70, roles.length + " roles");
        const unlike = palette => roles.filter(r => !Qt.colorEqual(AppTheme.colors[r], palette[r]));
        ThemeMode.mode = data.from;
        tryVerify(() => unlike(paletteOf(data.from)).length === 0, 1000);
        ThemeMode.mode = data.mode;
        const palette = paletteOf(data.mode);
        tryVerify(() => unlike(palette).length === 0, 1000, "not followed: " + unlike(palette).join(", "));
        compare(AppTheme.colors.avatarPalette, palette.avatarPalette);
    }
}

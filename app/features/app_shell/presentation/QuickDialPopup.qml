import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.AppShell
import Olvex.Calls
import Olvex.Phone
import Olvex.Shared

// The quick-dial popup of the top bar: built anew at each opening, so it starts empty; a
// call that was placed closes it, any other outcome keeps the number. It keeps inside the
// window, scrolling its content when the window is too low for it.
Popup {
    id: popup

    width: 320
    padding: 16
    margins: 8
    modal: false
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: PopupSurface {
        radius: 20
    }

    contentItem: Flickable {
        implicitHeight: loader.implicitHeight
        contentHeight: loader.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Loader {
            id: loader
            width: parent.width
            active: popup.visible
            sourceComponent: quickDialContent
        }
    }

    Component {
        id: quickDialContent
        ColumnLayout {
            id: content
            objectName: "quickDialContent"
            spacing: 8

            function showMessageBar(text) {
                messageBar.show(text);
            }

            NumberEntry {
                id: entry
            }
            TelephoneDialer {
                id: dialer
                onCallPlaced: popup.close()
            }
            MessageBar {
                id: messageBar
            }

            RowLayout {
                Layout.fillWidth: true
                Label {
                    text: "Quick Dial"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    color: AppTheme.colors.textOnSurface
                    Layout.fillWidth: true
                }
                ToolButton {
                    objectName: "quickDialClose"
                    contentItem: AppIcon {
                        name: "close"
                        size: 20
                    }
                    onClicked: popup.close()
                }
            }
            NumberField {
                objectName: "quickDialNumber"
                Layout.fillWidth: true
                entry: entry
                pixelSize: 20
                placeholderText: "Number"
            }
            DialpadWidget {
                Layout.fillWidth: true
                compact: true
                onDigitPressed: key => entry.pressKey(key)
            }
            DialActions {
                Layout.fillWidth: true
                entry: entry
                canCall: dialer.canCall
                wide: true
                callHeight: 48
                onCallRequested: dialer.call(entry.text, content)
            }
        }
    }
}

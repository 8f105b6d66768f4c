import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Settings
import Olvex.SettingsScreens

// Microphones and speakers, with a microphone level check and a speaker check. Both checks
// go on when the page is left, and are still running when the user comes back.
Page {
    id: page
    property var route
    readonly property AudioDevicesNotifier audio: source.notifier
    AudioDevicesSource {
        id: source
    }

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    header: PageHeader {
        title: "Audio Settings"
        onBack: page.route.router.pop()
        ToolButton {
            objectName: "refreshDevicesButton"
            ToolTip.text: "Refresh devices"
            ToolTip.visible: hovered
            contentItem: AppIcon {
                name: "refresh"
                color: AppTheme.colors.textOnSurface
            }
            onClicked: audio.refresh()
        }
    }

    AppSpinner {
        anchors.centerIn: parent
        visible: audio.isLoading && !audio.hasInputs
    }

    component DeviceSelector: ComboBox {
        id: selector
        property var options
        property string selectedId
        property string hint
        signal chosen(string deviceId)
        model: options
        textRole: "label"
        valueRole: "deviceId"
        popup.background: PopupSurface {
            radius: 8
        }
        currentIndex: options ? options.indexOf(selectedId) : -1
        displayText: currentIndex < 0 ? hint : currentText
        onActivated: function (index) {
            const id = options.deviceIdAt(index);
            if (id.length > 0)
                selector.chosen(id);
        }
        delegate: Component {
            ItemDelegate {
                required property string label
                required property int index
                width: selector.width
                contentItem: Text {
                    text: label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: AppTheme.colors.textOnSurface
                    font.pixelSize: 14
                }
                highlighted: selector.highlightedIndex === index
            }
        }
        Layout.fillWidth: true
    }
    component TestCard: SettingsCard {
        id: card
        property string title
        property string subtitle
        property bool running
        property bool withPlayIcon: false
        signal start
        signal stop
        default property alias extra: extraArea.data
        Column {
            width: parent.width
            padding: 16
            spacing: 12
            RowLayout {
                width: parent.width - 32
                spacing: 12
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        text: card.title
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: AppTheme.colors.textOnSurface
                    }
                    Text {
                        objectName: card.objectName + "Subtitle"
                        text: card.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppTheme.colors.textOnSurfaceVariant
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
                AppButton {
                    objectName: card.objectName + "Button"
                    text: card.running ? "Stop" : "Test"
                    fillColor: card.running ? AppTheme.colors.error : AppTheme.colors.primary
                    icon.name: ""
                    onClicked: card.running ? card.stop() : card.start()
                }
            }
            Item {
                id: extraArea
                width: parent.width - 32
                height: childrenRect.height
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        visible: !(audio.isLoading && !audio.hasInputs)
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
        }

        Column {
            id: column
            x: Math.max(20, (flick.width - width) / 2)
            y: 8
            width: Math.min(flick.width - 40, 720)
            spacing: 10

            RowLayout {
                spacing: 8
                AppIcon {
                    name: "mic"
                    size: 20
                    color: AppTheme.colors.primary
                }
                SectionLabel {
                    text: "Microphone"
                    topPadding: 8
                }
            }
            RowLayout {
                width: parent.width
                DeviceSelector {
                    objectName: "microphoneSelector"
                    options: audio.inputs
                    selectedId: audio.selectedInputId
                    hint: "Select Microphone"
                    onChosen: function (id) {
                        audio.selectInput(id);
                    }
                }
            }
            TestCard {
                objectName: "micTest"
                title: "Microphone Test"
                subtitle: audio.isTestingMic ? "Checking input levels..." : "Verify your microphone is working"
                running: audio.isTestingMic
                onStart: audio.testMic()
                onStop: audio.stopMic()
                RowLayout {
                    visible: audio.isTestingMic
                    width: parent.width
                    spacing: 10
                    AppIcon {
                        name: "equalizer"
                        size: 20
                        color: audio.micHeard ? AppTheme.colors.statusOn : AppTheme.colors.statusOff
                    }
                    Rectangle {
                        objectName: "micLevelBar"
                        Layout.fillWidth: true
                        height: 10
                        radius: 5
                        color: AppTheme.colors.surfaceContainerHighest
                        Rectangle {
                            objectName: "micLevelFill"
                            width: parent.width * Math.max(0, Math.min(1, audio.micLevel))
                            height: parent.height
                            radius: 5
                            color: audio.micLoud ? AppTheme.colors.error : audio.micHeard ? AppTheme.colors.statusOn : AppTheme.colors.statusOff
                        }
                    }
                }
            }

            RowLayout {
                spacing: 8
                AppIcon {
                    name: "volume_up"
                    size: 20
                    color: AppTheme.colors.primary
                }
                SectionLabel {
                    text: "Speakers"
                    topPadding: 8
                }
            }
            RowLayout {
                width: parent.width
                DeviceSelector {
                    objectName: "speakerSelector"
                    options: audio.outputs
                    selectedId: audio.selectedOutputId
                    hint: "Select Speakers"
                    onChosen: function (id) {
                        audio.selectOutput(id);
                    }
                }
            }
            TestCard {
                objectName: "speakerTest"
                title: "Speaker Test"
                subtitle: audio.isTestingSpeakers ? "Playing sample sound..." : "Confirm you can hear audio"
                running: audio.isTestingSpeakers
                onStart: audio.testSpeakers()
                onStop: audio.stopSpeakers()
            }
        }
    }
}

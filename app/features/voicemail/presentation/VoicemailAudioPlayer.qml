import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Voicemail

// One voicemail played inline: play and pause, position, speed and its transcript.
Rectangle {
    id: root
    property int voicemailId
    property string transcription
    property bool hasTranscription

    implicitHeight: body.implicitHeight + 24
    radius: 12
    color: player.loadError.length > 0 ? Qt.alpha(AppTheme.colors.error, 0.12) : AppTheme.colors.surfaceContainerHighest

    VoicemailPlayer {
        id: player
        voicemailId: root.voicemailId
    }

    ColumnLayout {
        id: body
        anchors {
            left: parent.left
            right: parent.right
            top: parent.top
            margins: 12
        }
        spacing: 12

        RowLayout {
            visible: player.loadError.length > 0
            Layout.fillWidth: true
            AppIcon {
                name: "error"
                color: AppTheme.colors.error
            }
            Text {
                objectName: "playerError"
                Layout.fillWidth: true
                text: player.loadError
                textFormat: Text.PlainText
                color: AppTheme.colors.error
                wrapMode: Text.Wrap
            }
            AppTextButton {
                objectName: "playerRetry"
                text: "Retry"
                onClicked: player.retry()
            }
        }

        RowLayout {
            visible: player.loadError.length === 0
            Layout.fillWidth: true
            spacing: 12
            Item {
                implicitWidth: 48
                implicitHeight: 48
                AppSpinner {
                    anchors.centerIn: parent
                    size: 24
                    visible: player.isPreparing
                }
                RoundButton {
                    objectName: "playButton"
                    anchors.fill: parent
                    visible: !player.isPreparing
                    highlighted: true
                    onClicked: player.togglePlay()
                    contentItem: AppIcon {
                        objectName: player.playing ? "pauseSymbol" : "playSymbol"
                        name: player.playing ? "pause" : "play_arrow"
                        color: AppTheme.colors.textOnPrimary
                        size: 24
                    }
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Slider {
                    objectName: "positionSlider"
                    Layout.fillWidth: true
                    from: 0
                    to: 1
                    value: player.sliderValue
                    onMoved: player.seekTo(value)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "positionText"
                        text: player.positionText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                    Item {
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "durationText"
                        text: player.durationText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: AppTheme.colors.textOnSurfaceVariant
                    }
                }
            }
            ToolButton {
                objectName: "speedButton"
                text: player.speedText
                font.capitalization: Font.MixedCase
                ToolTip.visible: hovered
                ToolTip.text: "Playback speed"
                onClicked: speedMenu.open()
                AppMenu {
                    id: speedMenu
                    Repeater {
                        model: player.speedLabels
                        MenuItem {
                            objectName: "speed_" + modelData
                            text: modelData
                            highlighted: index === player.speedIndex
                            onTriggered: player.chooseSpeed(index)
                        }
                    }
                }
            }
        }

        Rectangle {
            visible: root.hasTranscription && player.loadError.length === 0
            Layout.fillWidth: true
            implicitHeight: transcript.implicitHeight + 24
            radius: 8
            color: "transparent"
            border.color: AppTheme.colors.outlineVariant
            ColumnLayout {
                id: transcript
                anchors {
                    left: parent.left
                    right: parent.right
                    top: parent.top
                    margins: 12
                }
                RowLayout {
                    AppIcon {
                        name: "notes"
                        size: 16
                        color: AppTheme.colors.primary
                    }
                    Text {
                        text: "Transcription"
                        textFormat: Text.PlainText
                        color: AppTheme.colors.primary
                        font.weight: Font.DemiBold
                    }
                }
                Text {
                    objectName: "transcriptText"
                    Layout.fillWidth: true
                    text: root.transcription
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.colors.textOnSurface
                }
            }
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Olvex.Shared
import Olvex.Voicemail
import Olvex.AppShell

// One voicemail to play, with its transcript in a card of its own: the player shows it too,
// but not when the audio cannot be loaded.
Item {
    id: pane
    property int voicemailId

    VoicemailCardModel {
        id: voicemail
        voicemailId: pane.voicemailId
    }

    DesktopEmptyState {
        anchors.fill: parent
        visible: !voicemail.found
        icon: "error_outline"
        title: "Not found"
        message: ""
    }

    DetailColumn {
        anchors.fill: parent
        visible: voicemail.found
        Label {
            objectName: "voicemailTitle"
            Layout.fillWidth: true
            text: voicemail.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 26
            font.weight: Font.ExtraBold
            color: AppTheme.colors.textOnSurface
        }
        Loader {
            Layout.fillWidth: true
            active: voicemail.found
            sourceComponent: VoicemailAudioPlayer {
                voicemailId: pane.voicemailId
                hasTranscription: voicemail.hasTranscription
                transcription: voicemail.transcription
            }
        }
        InfoCard {
            objectName: "transcriptionCard"
            Layout.fillWidth: true
            visible: voicemail.transcribed
            title: "Transcription"
            Label {
                objectName: "transcriptionCardText"
                Layout.fillWidth: true
                text: voicemail.transcription
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: AppTheme.colors.textOnSurface
            }
        }
    }
}

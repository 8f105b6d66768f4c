import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Olvex.Shared
import Olvex.MessagingScreens

// One conversation: header with contact and call actions, the messages under day pills,
// paging back, the composer, and files dropped anywhere below the header.
Page {
    id: page
    property var route
    property alias timeline: screen

    function showMessageBar(text) {
        bar.show(text);
    }

    background: Rectangle {
        color: AppTheme.colors.pageBackground
    }

    TimelineScreenModel {
        id: screen
        conversationId: page.route ? page.route.arguments.conversationId : 0
        conversation: page.route ? page.route.arguments.conversation : undefined
        onMessageBar: function (text) {
            bar.show(text);
        }
        onRejectionChanged: if (rejection.length > 0)
            bar.showError(rejection)
        onDraftRestored: function (text) {
            if (composer.text.length === 0)
                composer.text = text;
        }
        onJumpToEnd: function (animated) {
            Qt.callLater(list.toEnd, animated);
        }
        onHoldPlace: list.holdPlace()
        // After the list itself has taken in the new rows.
        onRestorePlace: function (inserted) {
            Qt.callLater(list.restorePlace, inserted);
        }
    }
    MessageBar {
        id: bar
        onClosed: if (screen.rejection.length > 0)
            screen.rejectionShown()
    }

    header: ToolBar {
        Material.background: "transparent"
        Material.elevation: 0
        height: 64
        RowLayout {
            anchors {
                fill: parent
                leftMargin: 16
                rightMargin: 8
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Text {
                    objectName: "timelineTitle"
                    Layout.fillWidth: true
                    text: screen.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    objectName: "timelineNumber"
                    Layout.fillWidth: true
                    visible: screen.number.length > 0
                    text: screen.number
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }
            ToolButton {
                objectName: "timelineContactButton"
                contentItem: AppIcon {
                    name: screen.hasContact ? "person" : "person_add"
                    color: AppTheme.colors.primary
                }
                ToolTip.visible: hovered
                ToolTip.text: screen.hasContact ? "View Contact" : "Create Contact"
                onClicked: screen.showContact(page)
            }
            ToolButton {
                objectName: "timelineCallButton"
                contentItem: AppIcon {
                    name: "call"
                    color: AppTheme.colors.callStart
                }
                ToolTip.visible: hovered
                ToolTip.text: "Call"
                onClicked: screen.call(page)
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            AppSpinner {
                anchors.centerIn: parent
                visible: screen.body === TimelineScreenModel.Loading
            }

            Column {
                objectName: "timelineError"
                anchors.centerIn: parent
                width: parent.width - 32
                visible: screen.body === TimelineScreenModel.Error
                spacing: 8
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "error_outline"
                    size: 40
                    color: AppTheme.colors.error
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Unable to load messages"
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.Bold
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: AppTheme.colors.textOnSurfaceVariant
                }
                AppButton {
                    objectName: "timelineRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Try Again"
                    onClicked: screen.retry()
                }
            }

            Column {
                anchors.centerIn: parent
                visible: screen.body === TimelineScreenModel.Empty
                spacing: 8
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "chat_bubble_outline"
                    size: 56
                }
                Text {
                    objectName: "timelineEmpty"
                    text: "No messages yet"
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }

            ListView {
                id: list
                objectName: "messageList"
                anchors.fill: parent
                visible: screen.body === TimelineScreenModel.List
                clip: true
                model: screen.messages
                spacing: 4
                reuseItems: true
                cacheBuffer: 400
                ScrollBar.vertical: ScrollBar {
                }
                header: Item {
                    width: list.width
                    height: screen.isLoadingMore ? 40 : 8
                    AppSpinner {
                        anchors.centerIn: parent
                        size: 20
                        strokeWidth: 2
                        visible: screen.isLoadingMore
                    }
                }
                footer: Item {
                    width: list.width
                    height: 8
                }
                delegate: MessageBubble {
                }
                onContentYChanged: {
                    if (!atYEnd && !scrollAnimation.running && !placing)
                        followEnd = false;
                    if (visible && count > 0)
                        screen.scrolled(contentY - originY);
                }

                // A row in view and how far below the top it stands, while a page goes in front.
                property int heldRow: -1
                property real heldOffset: 0
                function holdPlace() {
                    heldRow = indexAt(width / 2, contentY + height / 4);
                    if (heldRow >= 0)
                        heldOffset = itemAtIndex(heldRow).y - contentY;
                }
                function restorePlace(inserted) {
                    if (heldRow < 0)
                        return;
                    positionViewAtIndex(heldRow + inserted, ListView.Beginning);
                    contentY -= heldOffset;
                    heldRow = -1;
                }

                // Rows grow once laid out (a day pill, wrapped text, a picture): after a jump to
                // the end the list stays there until it is moved away from it. Later, because a
                // scroll away changes the height before it announces the new place.
                property bool followEnd: false
                onContentHeightChanged: if (followEnd)
                    Qt.callLater(keepAtEnd)
                function keepAtEnd() {
                    if (followEnd && !atYEnd) {
                        scrollAnimation.stop();
                        placeAtEnd();
                    }
                }

                // The jump itself can land short of the end when the rows it lays out are taller
                // than estimated; that is not the reader moving away.
                property bool placing: false
                function placeAtEnd() {
                    placing = true;
                    positionViewAtEnd();
                    placing = false;
                }

                function toEnd(animated) {
                    if (count === 0)
                        return;
                    followEnd = true;
                    if (animated) {
                        scrollAnimation.from = contentY;
                        placeAtEnd();
                        scrollAnimation.to = contentY;
                        scrollAnimation.restart();
                    } else {
                        placeAtEnd();
                    }
                }
                NumberAnimation {
                    id: scrollAnimation
                    target: list
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.OutCubic
                }
            }
        }

        MessageComposer {
            id: composer
            Layout.fillWidth: true
            timeline: screen
            onAttach: attachSheet.open()
        }
    }

    DropArea {
        objectName: "timelineDropArea"
        anchors.fill: parent
        onEntered: function (drag) {
            if (drag.hasUrls)
                screen.dragging = true;
        }
        onExited: screen.dragging = false
        onDropped: function (drop) {
            if (drop.hasUrls) {
                drop.accept(Qt.CopyAction);
                screen.drop(drop.urls);
            } else
                screen.dragging = false;
        }
    }

    Rectangle {
        objectName: "dropOverlay"
        anchors.fill: parent
        visible: screen.dragging
        color: AppTheme.withAlpha(AppTheme.colors.primary, 0.12)
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            height: 200
            radius: 20
            color: AppTheme.colors.surface
            border.width: 2
            border.color: AppTheme.colors.primary
            Column {
                anchors.centerIn: parent
                spacing: 8
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "cloud_upload"
                    size: 56
                    color: AppTheme.colors.primary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Drop files here"
                    textFormat: Text.PlainText
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: AppTheme.colors.textOnSurface
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Images, videos, or documents"
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: AppTheme.colors.textOnSurfaceVariant
                }
            }
        }
    }

    AppSheet {
        id: attachSheet
        ColumnLayout {
            width: parent ? parent.width : 0
            spacing: 0
            AppListTile {
                objectName: "attachPhotos"
                Layout.fillWidth: true
                title: "Photo Library"
                leading: Component {
                    AppIcon {
                        name: "photo_library"
                    }
                }
                onClicked: {
                    attachSheet.close();
                    screen.pickImages();
                }
            }
            AppListTile {
                objectName: "attachFiles"
                Layout.fillWidth: true
                title: "Browse Files"
                leading: Component {
                    AppIcon {
                        name: "folder_open"
                    }
                }
                onClicked: {
                    attachSheet.close();
                    screen.pickMedia();
                }
            }
            Item {
                Layout.preferredHeight: 12
            }
        }
    }
}

import QtQuick
import QtQuick.Controls

// Shown for a location that no route matches.
Page {
    property var route

    Label {
        objectName: "routeErrorText"
        anchors.centerIn: parent
        text: route ? route.arguments.message : ""
        textFormat: Text.PlainText
    }
}

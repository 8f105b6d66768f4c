import QtQuick
import Olvex.Shared

Rectangle {
    implicitHeight: AppTheme.dividerThickness
    implicitWidth: AppTheme.dividerThickness
    color: AppTheme.colors.outlineVariant
}

#pragma once

#include <QList>
#include <QString>

namespace olvex::source_rules {

// The 1-based lines of the QML (or JavaScript) text's string literals that are a colour in hex
// ("#rgb", "#rrggbb", "#aarrggbb", as Qt reads them), outside comments.
QList<int> hexColoursIn(const QString &qml);

} // namespace olvex::source_rules

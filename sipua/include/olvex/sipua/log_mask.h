#pragma once

#include <QString>

namespace olvex::sipua {

// Text for a line that release builds print: every run of three or more digits (a phone number, an extension)
// masked.
QString maskNumbers(const QString &text);

} // namespace olvex::sipua

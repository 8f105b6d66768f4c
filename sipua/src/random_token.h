#pragma once

#include <QString>

namespace olvex::sipua {

// Lower-case letters and digits from the system's random source; for tags, branches, Call-IDs and host names.
QString randomToken(int length);

} // namespace olvex::sipua

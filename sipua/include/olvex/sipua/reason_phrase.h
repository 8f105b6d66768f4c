#pragma once

#include <QString>

#include <optional>

namespace olvex::sipua {

// The reason phrase that RFC 3261 gives a status code ("Busy Here" for 486, "Decline" for 603), or none.
std::optional<QString> reasonPhrase(int statusCode);

} // namespace olvex::sipua

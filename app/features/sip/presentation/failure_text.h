#pragma once

#include <QString>

#include <exception>

namespace olvex {

// The text form of a failure as the telephone shows it: "AppException(CODE): message" for the
// application's errors, "Exception: message" for a refused engine operation.
QString failureText(std::exception_ptr failure);

} // namespace olvex

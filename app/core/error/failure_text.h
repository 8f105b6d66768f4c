#pragma once

#include <QString>

#include <exception>

namespace olvex {

// The text of a caught failure for logs and error states: the application's errors in their
// text form ("AppException(CODE): message"), anything else by its message.
QString failureText(std::exception_ptr failure);

} // namespace olvex

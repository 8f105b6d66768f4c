#pragma once

#include <QString>

#include <exception>

namespace olvex {

// The text form of a failure as the telephone shows it: a refused engine operation reads
// "Exception: message"; everything else as core's failureText gives it.
QString telephonyFailureText(std::exception_ptr failure);

} // namespace olvex

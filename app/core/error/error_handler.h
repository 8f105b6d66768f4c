#pragma once

#include "app_exception.h"

#include <exception>

namespace olvex {

class HttpFailure;

// Turns any failure of a server call into a NetworkException; it does not throw it.
//   try { ... } catch (...) { throw ErrorHandler::handle(std::current_exception()); }
class ErrorHandler {
public:
    static NetworkException handle(std::exception_ptr failure);

private:
    static NetworkException handleHttpError(const HttpFailure &failure, std::exception_ptr original);
};

} // namespace olvex

#pragma once

#include <stdexcept>

namespace olvex {

// Low-level failures that ErrorHandler recognises by their exact type. Throw them from
// code that talks to a socket or waits with a deadline outside the REST client.
class SocketFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TimeoutFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace olvex

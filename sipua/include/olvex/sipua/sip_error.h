#pragma once

#include <QString>

#include <stdexcept>

namespace olvex::sipua {

// Raised by operations that cannot be carried out (no dialog, invalid target, wrong call state).
// Texts for a wrong call state begin with "InvalidStateError".
class SipError : public std::runtime_error {
public:
    explicit SipError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace olvex::sipua

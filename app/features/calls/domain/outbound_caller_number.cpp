/*
 * Looks the selected line's id up in the list from front to back and returns the first match's
 * number.
 */
#include "outbound_caller_number.h"

namespace olvex {

std::optional<QString> outboundCallerNumber(
    std::optional<qint64> selectedLineId, const QList<PhoneNumber> &lines)
{
    if (!selectedLineId)
        return std::nullopt;
    for (const PhoneNumber &line : lines) {
        if (line.id == *selectedLineId)
            return line.number;
    }
    return std::nullopt;
}

} // namespace olvex

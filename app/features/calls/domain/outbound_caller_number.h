#pragma once

#include "features/messaging/domain/entities/phone_number.h"

#include <QList>
#include <QString>

#include <optional>

namespace olvex {

// The caller ID of an outgoing call: the number of the selected line, none when no line is
// selected or the selected line is not among the user's lines (e.g. still loading).
std::optional<QString> outboundCallerNumber(
    std::optional<qint64> selectedLineId, const QList<PhoneNumber> &lines);

} // namespace olvex

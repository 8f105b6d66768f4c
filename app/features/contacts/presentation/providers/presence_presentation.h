#pragma once

#include "features/contacts/domain/entities/team_member.h"

#include <QColor>
#include <QString>

namespace olvex {

// How a presence shows: one colour, icon (ligature name) and label per status.
struct PresencePresentation {
    QColor color;
    QString icon;
    QString label;
};

PresencePresentation presentationOf(PresenceStatus status);

} // namespace olvex

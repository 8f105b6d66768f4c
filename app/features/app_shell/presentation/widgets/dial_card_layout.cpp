#include "dial_card_layout.h"

#include "features/calls/presentation/dialpad/dialpad_sizing.h"

#include <array>

namespace olvex {

namespace {
// Three keys across and four rows down, each with its spacing on both sides, as the pad lays
// them out.
double padWidth(const DialpadMetrics &m)
{
    return 3.0 * (m.keyDiameter + 2 * m.rowSpacing);
}
double padHeight(const DialpadMetrics &m)
{
    return 4.0 * (m.keyDiameter + 2 * m.rowSpacing);
}
} // namespace

DialCardSizes dialCardSizes(double contentWidth, double availableHeight, double otherHeight)
{
    const std::array<DialCardSizes, 3> choices { DialCardSizes {},
        DialCardSizes { .compact = true, .numberPixelSize = 24 },
        DialCardSizes { .ultraCompact = true, .numberPixelSize = 24 } };
    if (qIsNaN(contentWidth)) // before layout
        return choices.front();
    for (const DialCardSizes &choice : choices) {
        const DialpadMetrics m = dialpadMetrics(choice.compact, choice.ultraCompact);
        const bool across = contentWidth >= padWidth(m);
        const bool down = qIsNaN(availableHeight) || otherHeight + padHeight(m) <= availableHeight;
        if (across && down)
            return choice;
    }
    return choices.back();
}

} // namespace olvex

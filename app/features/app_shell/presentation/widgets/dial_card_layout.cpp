#include "dial_card_layout.h"

#include "features/calls/presentation/dialpad/dialpad_sizing.h"

namespace olvex {

namespace {
// Three keys across, each with its spacing on both sides, as the pad lays them out.
double padWidth(const DialpadMetrics &m) { return 3.0 * (m.keyDiameter + 2 * m.rowSpacing); }
} // namespace

DialCardSizes dialCardSizes(double contentWidth)
{
    if (!(contentWidth < padWidth(dialpadMetrics(false, false)))) // NaN: before layout
        return {};
    if (contentWidth >= padWidth(dialpadMetrics(true, false)))
        return { .compact = true, .numberPixelSize = 24 };
    return { .ultraCompact = true, .numberPixelSize = 24 };
}

} // namespace olvex

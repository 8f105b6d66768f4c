#include "top_bar_layout.h"

#include <algorithm>

namespace olvex {

namespace {
constexpr double titleMaximum = 260;
constexpr double titleMinimum = 64;
constexpr double searchMaximum = 600;
constexpr double searchMinimum = 160;
} // namespace

TopBarWidths topBarWidths(double barWidth, double titleNaturalWidth, double actionsWidth)
{
    // What the buttons leave, less the gaps around the search field's slot.
    const double free = barWidth - TopBarLayout::leftPadding - TopBarLayout::rightPadding - actionsWidth
        - 2 * TopBarLayout::spacing;
    if (!(free >= titleMinimum)) // also NaN
        return {};
    const double title = std::min({ titleNaturalWidth, titleMaximum, free });
    const double rest = free - title;
    return { .title = title, .search = rest >= searchMinimum ? std::min(rest, searchMaximum) : 0 };
}

} // namespace olvex

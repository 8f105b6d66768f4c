#include "dialpad_sizing.h"

namespace olvex {

DialpadMetrics dialpadMetrics(bool compact, bool ultraCompact)
{
    if (ultraCompact)
        return {
            .keyDiameter = 44, .keyTextSize = 18, .showLetters = false, .letterSize = 0, .rowSpacing = 4
        };
    if (compact)
        return {
            .keyDiameter = 52, .keyTextSize = 22, .showLetters = false, .letterSize = 0, .rowSpacing = 5
        };
    return { .keyDiameter = 72, .keyTextSize = 32, .showLetters = true, .letterSize = 11, .rowSpacing = 8 };
}

DtmfPadMetrics dtmfPadMetrics(bool compact)
{
    if (compact)
        return { .topRadius = 12,
            .headerSize = 14,
            .closeIconSize = 20,
            .headerGap = 8,
            .rowSpacing = 3,
            .keyDiameter = 40,
            .keyTextSize = 16 };
    return { .topRadius = 20,
        .headerSize = 18,
        .closeIconSize = 24,
        .headerGap = 16,
        .rowSpacing = 6,
        .keyDiameter = 64,
        .keyTextSize = 24 };
}

bool dialpadHoverPlatform()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

void DialpadSizing::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit changed();
}

void DialpadSizing::setUltraCompact(bool ultraCompact)
{
    if (ultraCompact == m_ultraCompact)
        return;
    m_ultraCompact = ultraCompact;
    emit changed();
}

void DtmfPadSizing::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    emit changed();
}

} // namespace olvex

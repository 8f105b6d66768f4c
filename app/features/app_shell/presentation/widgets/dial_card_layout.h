#pragma once

#include <QObject>
#include <QtNumeric>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The dial card: the largest dial pad (normal, then compact, then ultra-compact) whose keys fit
// across the card and that leaves the whole card, call button included, in the height the
// pane has; a smaller number with the smaller pads. When no pad fits the height the smallest
// that fits across is taken and the pane scrolls.
struct DialCardSizes {
    bool compact = false;
    bool ultraCompact = false;
    int numberPixelSize = 32;
    bool operator==(const DialCardSizes &) const = default;
};
// `availableHeight`: what the pane leaves for the card's content (unknown: NaN, only the width
// counts); `otherHeight`: the content's height without the pad.
DialCardSizes dialCardSizes(double contentWidth, double availableHeight = qQNaN(), double otherHeight = 0);

class DialCardLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The width inside the card's padding.
    Q_PROPERTY(double contentWidth MEMBER m_contentWidth NOTIFY changed)
    Q_PROPERTY(double availableHeight MEMBER m_availableHeight NOTIFY changed)
    Q_PROPERTY(double otherHeight MEMBER m_otherHeight NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool ultraCompact READ ultraCompact NOTIFY changed)
    Q_PROPERTY(int numberPixelSize READ numberPixelSize NOTIFY changed)
    // What the number may take at most, for heights that must not follow the choice.
    Q_PROPERTY(int largestNumberPixelSize READ largestNumberPixelSize CONSTANT)

public:
    using QObject::QObject;

    bool compact() const { return sizes().compact; }
    bool ultraCompact() const { return sizes().ultraCompact; }
    int numberPixelSize() const { return sizes().numberPixelSize; }
    static int largestNumberPixelSize() { return DialCardSizes {}.numberPixelSize; }

signals:
    void changed();

private:
    DialCardSizes sizes() const { return dialCardSizes(m_contentWidth, m_availableHeight, m_otherHeight); }

    double m_contentWidth = 0;
    double m_availableHeight = qQNaN();
    double m_otherHeight = 0;
};

} // namespace olvex

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The dial card in a narrow workspace: the largest dial pad whose keys fit across the card
// (normal, then compact, then ultra-compact), and a smaller number with the smaller pads.
struct DialCardSizes {
    bool compact = false;
    bool ultraCompact = false;
    int numberPixelSize = 32;
    bool operator==(const DialCardSizes &) const = default;
};
DialCardSizes dialCardSizes(double contentWidth);

class DialCardLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The width inside the card's padding.
    Q_PROPERTY(double contentWidth MEMBER m_contentWidth NOTIFY changed)
    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool ultraCompact READ ultraCompact NOTIFY changed)
    Q_PROPERTY(int numberPixelSize READ numberPixelSize NOTIFY changed)

public:
    using QObject::QObject;

    bool compact() const { return dialCardSizes(m_contentWidth).compact; }
    bool ultraCompact() const { return dialCardSizes(m_contentWidth).ultraCompact; }
    int numberPixelSize() const { return dialCardSizes(m_contentWidth).numberPixelSize; }

signals:
    void changed();

private:
    double m_contentWidth = 0;
};

} // namespace olvex

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The sizes of the dial pad's keys (logical pixels) for one size choice.
struct DialpadMetrics {
    int keyDiameter;
    int keyTextSize;
    bool showLetters;
    int letterSize;
    int rowSpacing; // above and below each row

    bool operator==(const DialpadMetrics &) const = default;
};

// `ultraCompact` wins over `compact`.
DialpadMetrics dialpadMetrics(bool compact, bool ultraCompact);

struct DtmfPadMetrics {
    int topRadius;
    int headerSize;
    int closeIconSize;
    int headerGap;
    int rowSpacing;
    int keyDiameter;
    int keyTextSize;

    bool operator==(const DtmfPadMetrics &) const = default;
};

DtmfPadMetrics dtmfPadMetrics(bool compact);

// Whether pointer hover is shown: only on desktop systems.
bool dialpadHoverPlatform();

// The size choice of a dial pad, as the QML pad reads it.
class DialpadSizing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(bool ultraCompact READ ultraCompact WRITE setUltraCompact NOTIFY changed)
    Q_PROPERTY(int keyDiameter READ keyDiameter NOTIFY changed)
    Q_PROPERTY(int keyTextSize READ keyTextSize NOTIFY changed)
    Q_PROPERTY(bool showLetters READ showLetters NOTIFY changed)
    Q_PROPERTY(int letterSize READ letterSize NOTIFY changed)
    Q_PROPERTY(int rowSpacing READ rowSpacing NOTIFY changed)
    Q_PROPERTY(bool hoverable READ hoverable CONSTANT)
public:
    using QObject::QObject;

    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    bool ultraCompact() const { return m_ultraCompact; }
    void setUltraCompact(bool ultraCompact);
    int keyDiameter() const { return metrics().keyDiameter; }
    int keyTextSize() const { return metrics().keyTextSize; }
    bool showLetters() const { return metrics().showLetters; }
    int letterSize() const { return metrics().letterSize; }
    int rowSpacing() const { return metrics().rowSpacing; }
    bool hoverable() const { return dialpadHoverPlatform(); }

signals:
    void changed();

private:
    DialpadMetrics metrics() const { return dialpadMetrics(m_compact, m_ultraCompact); }

    bool m_compact = false;
    bool m_ultraCompact = false;
};

// The in-call keypad's sizes, as its QML panel reads them.
class DtmfPadSizing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(int topRadius READ topRadius NOTIFY changed)
    Q_PROPERTY(int headerSize READ headerSize NOTIFY changed)
    Q_PROPERTY(int closeIconSize READ closeIconSize NOTIFY changed)
    Q_PROPERTY(int headerGap READ headerGap NOTIFY changed)
    Q_PROPERTY(int rowSpacing READ rowSpacing NOTIFY changed)
    Q_PROPERTY(int keyDiameter READ keyDiameter NOTIFY changed)
    Q_PROPERTY(int keyTextSize READ keyTextSize NOTIFY changed)
public:
    using QObject::QObject;

    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    int topRadius() const { return metrics().topRadius; }
    int headerSize() const { return metrics().headerSize; }
    int closeIconSize() const { return metrics().closeIconSize; }
    int headerGap() const { return metrics().headerGap; }
    int rowSpacing() const { return metrics().rowSpacing; }
    int keyDiameter() const { return metrics().keyDiameter; }
    int keyTextSize() const { return metrics().keyTextSize; }

signals:
    void changed();

private:
    DtmfPadMetrics metrics() const { return dtmfPadMetrics(m_compact); }

    bool m_compact = false;
};

} // namespace olvex

#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// How the top bar's title and search field share the width that its buttons leave. The title
// comes first, elided when short and left out when too short to read; the search field takes
// what remains, up to 600, and is left out when too narrow to type in. A width of 0 hides.
struct TopBarWidths {
    double title = 0;
    double search = 0;
    bool operator==(const TopBarWidths &) const = default;
};
TopBarWidths topBarWidths(double barWidth, double titleNaturalWidth, double actionsWidth);

class TopBarLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double barWidth MEMBER m_barWidth NOTIFY inputsChanged)
    Q_PROPERTY(double titleNaturalWidth MEMBER m_titleNaturalWidth NOTIFY inputsChanged)
    Q_PROPERTY(double actionsWidth MEMBER m_actionsWidth NOTIFY inputsChanged)
    Q_PROPERTY(double titleWidth READ titleWidth NOTIFY inputsChanged)
    Q_PROPERTY(double searchWidth READ searchWidth NOTIFY inputsChanged)
    Q_PROPERTY(double leftPadding READ leftPaddingValue CONSTANT)
    Q_PROPERTY(double rightPadding READ rightPaddingValue CONSTANT)
    Q_PROPERTY(double spacing READ spacingValue CONSTANT)

public:
    // Next to the rail's own margin on the left; in line with the card's inner edge on the right.
    static constexpr double leftPadding = 8;
    static constexpr double rightPadding = 24 + 16;
    static constexpr double spacing = 12;

    using QObject::QObject;

    static double leftPaddingValue() { return leftPadding; }
    static double rightPaddingValue() { return rightPadding; }
    static double spacingValue() { return spacing; }
    double titleWidth() const { return widths().title; }
    double searchWidth() const { return widths().search; }

signals:
    void inputsChanged();

private:
    TopBarWidths widths() const { return topBarWidths(m_barWidth, m_titleNaturalWidth, m_actionsWidth); }

    double m_barWidth = 0;
    double m_titleNaturalWidth = 0;
    double m_actionsWidth = 0;
};

} // namespace olvex

#pragma once

#include "workspace_layout.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// The state and choices of one desktop workspace: from the shell's location and the width
// it is given, which section shows, how wide its list is, what the detail pane holds and
// under which key; and the number last picked in the phone section (the phone seed), which
// outlives navigations for as long as the workspace does.
class WorkspaceHostModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY routeChanged)
    Q_PROPERTY(QVariantMap pathParameters READ pathParameters WRITE setPathParameters NOTIFY routeChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY availableWidthChanged)
    Q_PROPERTY(QString section READ section NOTIFY routeChanged)
    Q_PROPERTY(int listWidth READ listWidth NOTIFY listWidthChanged)
    // Whether each pane shows; a narrow workspace shows one of them, over the whole width.
    Q_PROPERTY(bool listVisible READ listVisible NOTIFY panesChanged)
    Q_PROPERTY(bool detailVisible READ detailVisible NOTIFY panesChanged)
    Q_PROPERTY(QString detailKey READ detailKey NOTIFY routeChanged)
    Q_PROPERTY(bool showsRoutedChild READ showsRoutedChild NOTIFY routeChanged)
    // The id of the item the location selects in the section's list; none when it has none.
    Q_PROPERTY(QVariant selectedId READ selectedId NOTIFY routeChanged)
    // The empty detail of a section without a selected item (all empty when it has none).
    Q_PROPERTY(QString emptyIcon READ emptyIcon NOTIFY routeChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY routeChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY routeChanged)
    Q_PROPERTY(QString phoneSeed READ phoneSeed NOTIFY phoneSeedChanged)
    Q_PROPERTY(int phoneSeedSequence READ phoneSeedSequence NOTIFY phoneSeedChanged)

public:
    using QObject::QObject;

    const QString &path() const { return m_path; }
    void setPath(const QString &path);
    const QVariantMap &pathParameters() const { return m_pathParameters; }
    void setPathParameters(const QVariantMap &parameters);
    double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);

    QString section() const { return sectionName(m_section); }
    int listWidth() const { return olvex::listWidth(m_section, m_availableWidth); }
    bool listVisible() const { return panes() != WorkspacePanes::Detail; }
    bool detailVisible() const { return panes() != WorkspacePanes::List; }
    QString detailKey() const { return olvex::detailKey(m_section, m_ids); }
    bool showsRoutedChild() const { return !m_malformedId && olvex::showsRoutedChild(m_section, m_path); }
    QVariant selectedId() const;
    QString emptyIcon() const;
    QString emptyTitle() const;
    QString emptyMessage() const;
    const QString &phoneSeed() const { return m_phoneSeed; }
    int phoneSeedSequence() const { return m_phoneSeedSequence; }

    // Whether the routed page at this path belongs in the detail pane.
    Q_INVOKABLE bool routesToDetail(const QString &path) const
    {
        return olvex::showsRoutedChild(resolveSection(path), path);
    }

    // A number picked in the phone section's history: the dial card shows it.
    Q_INVOKABLE void seedPhoneDialer(const QString &number);

signals:
    void routeChanged();
    void availableWidthChanged();
    void listWidthChanged();
    void panesChanged();
    void phoneSeedChanged();

private:
    void update();
    WorkspacePanes panes() const { return workspacePanes(m_section, m_path, m_ids, m_availableWidth); }
    // Runs a change and signals the sizes it changed.
    template <typename Change> void withSizeSignals(Change change);

    QString m_path;
    QVariantMap m_pathParameters;
    double m_availableWidth = 0;
    DesktopSection m_section = DesktopSection::Phone;
    WorkspaceIds m_ids;
    bool m_malformedId = false;
    QString m_phoneSeed;
    int m_phoneSeedSequence = 0;
};

} // namespace olvex

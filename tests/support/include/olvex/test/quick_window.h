#pragma once

#include "core/routing/page_incubation.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <algorithm>

namespace olvex::testing {

// A QML window driven as a user would: items are found by object name among what is visible,
// clicked at their centre and typed into with key events. Views under test load in `engine`.
class QuickWindow {
public:
    // `qml` is the source of an ApplicationWindow (or Window) that shows the views under test.
    explicit QuickWindow(const QByteArray &qml, QSize size = QSize(900, 900))
    {
        failOnBindingLoops();
        PageIncubation::install(engine);
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData(qml);
        window = qobject_cast<QQuickWindow *>(engine.rootObjects().value(0));
        if (!window)
            qFatal("the window did not load");
        window->resize(size);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("the window did not show");
    }

    // A window that something else created and shows (the application's own main window).
    explicit QuickWindow(QQuickWindow *shown)
        : window(shown)
    {
        failOnBindingLoops();
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    // The last visible item in paint order with this object name (pages beneath do not count).
    QQuickItem *find(const QString &name) const
    {
        QQuickItem *found = nullptr;
        findVisible(window->contentItem(), name, found);
        return found;
    }
    // Every visible item with this object name, in paint order.
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collectVisible(window->contentItem(), name, found);
        return found;
    }

    // Until the item shows and every page on screen has finished its transition.
    bool waitFor(const QString &name, int timeout = 5000) const
    {
        return QTest::qWaitFor([&] { return find(name) && settled(); }, timeout);
    }
    bool waitUntilGone(const QString &name, int timeout = 5000) const
    {
        return QTest::qWaitFor([&] { return !find(name); }, timeout);
    }

    // Clicks the item's centre once the pages and the popup it is in have finished their
    // transitions (a page stack takes no input while it animates, nor does a popup until it has
    // opened, and a user waits for both too); false when no such item is visible.
    bool click(const QString &name) const
    {
        (void)QTest::qWaitFor([&] { return settled() && !inOpeningPopup(find(name)); }, 3000);
        return clickItem(find(name));
    }
    bool clickItem(QQuickItem *item) const
    {
        if (!item)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
    // Focuses the field by a click and types the text key by key.
    bool type(const QString &field, const QString &text) const
    {
        if (!click(field)
            || !QTest::qWaitFor([&] { return find(field) && find(field)->hasActiveFocus(); }, 2000))
            return false;
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
        return true;
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(window, key, modifiers);
    }

    // The item's rectangle in window coordinates.
    static QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); }
    // Wholly inside the window, so a user sees and reaches all of it without scrolling.
    bool inside(const QQuickItem *item) const
    {
        return item && QRectF(QPointF(0, 0), QSizeF(window->size())).contains(sceneRect(item));
    }

    QVariant property(const QString &name, const char *property) const
    {
        QQuickItem *item = find(name);
        return item ? item->property(property) : QVariant();
    }
    QString text(const QString &name) const { return property(name, "text").toString(); }
    // The text of the message bar on screen, if one is shown.
    QString messageBarText() const { return text(QStringLiteral("messageBarText")); }

    // A picture of the window as drawn now (for looking at a screen; needs a real renderer to
    // show every Material background, see the platform notes).
    QImage grab() const { return window->grabWindow(); }
    // Saves the window as <name>.png into $OLVEX_SCREENSHOT_DIR when that is set; else nothing.
    void saveShot(const QString &name) const
    {
        const QString dir = qEnvironmentVariable("OLVEX_SCREENSHOT_DIR");
        if (!dir.isEmpty() && QDir().mkpath(dir))
            grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

private:
    // A binding loop leaves a property at whichever value the engine gave up on.
    static void failOnBindingLoops()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected")));
    }

    static void findVisible(QQuickItem *item, const QString &name, QQuickItem *&found)
    {
        if (!item->isVisible())
            return;
        if (item->objectName() == name)
            found = item;
        for (QQuickItem *child : item->childItems())
            findVisible(child, name, found);
    }
    static void collectVisible(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        if (!item->isVisible())
            return;
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collectVisible(child, name, found);
    }
    // The item is in a popup whose enter transition is still running.
    static bool inOpeningPopup(const QQuickItem *item)
    {
        for (; item; item = item->parentItem()) {
            const QObject *owner = item->parent();
            if (owner && owner->inherits("QQuickPopup") && !owner->property("opened").toBool())
                return true;
        }
        return false;
    }
    // Every page has finished its transition and every item is laid out where it will be drawn
    // (what was just built is placed at the next polish).
    bool settled() const
    {
        return pagesSettled(window->contentItem()) && !QQuickTest::qIsPolishScheduled(window);
    }
    static bool pagesSettled(const QQuickItem *item)
    {
        if (!item->isVisible())
            return true;
        if (item->objectName() == QLatin1String("routePage")
            && (item->opacity() != 1.0 || item->scale() != 1.0))
            return false;
        const auto children = item->childItems();
        return std::all_of(
            children.begin(), children.end(), [](const QQuickItem *c) { return pagesSettled(c); });
    }
};

} // namespace olvex::testing

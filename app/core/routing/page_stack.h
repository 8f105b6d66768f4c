#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("core/routing/route_page.h")

namespace olvex {

class RoutePage;

// The pages of one navigator, bottom first. Owns its pages; a page that leaves the stack is
// deleted later, so that its screen can finish what it is doing.
class PageStack : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("stacks are made by the router")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(olvex::RoutePage *top READ top NOTIFY countChanged)
public:
    // One role, `page`: the row's RoutePage, the bottom of the stack first.
    enum Role { PageRole = Qt::UserRole + 1 };

    explicit PageStack(QObject *parent = nullptr);
    ~PageStack() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_pages.size()); }
    RoutePage *top() const { return m_pages.isEmpty() ? nullptr : m_pages.constLast(); }
    Q_INVOKABLE olvex::RoutePage *at(int index) const { return m_pages.value(index); }
    QStringList keys() const;

    void push(RoutePage *page);
    void pop();
    // Becomes `pages`: pages beneath with the same keys are kept (taking the new values),
    // the rest replaced.
    void replaceAll(QList<RoutePage *> pages);
    void clear() { replaceAll({}); }

signals:
    void countChanged();
    // Once per push, pop or replacement that changed the pages.
    void stackChanged();

private:
    void adopt(RoutePage *page);
    void removeFrom(qsizetype row);

    QList<RoutePage *> m_pages;
};

} // namespace olvex

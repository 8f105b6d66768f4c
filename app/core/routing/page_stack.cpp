/*
 * Presents the pages as list rows that are added and removed only at the top end. push() and
 * replaceAll() append, while pop() and replaceAll() cut through removeFrom(). Row changes emit
 * countChanged, and stackChanged follows when the whole operation is complete.
 */
#include "page_stack.h"

#include "route_page.h"
#include "router.h"

#include <QQmlEngine>

namespace olvex {

PageStack::PageStack(QObject *parent)
    : QAbstractListModel(parent)
{
}

PageStack::~PageStack() = default;

int PageStack::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant PageStack::data(const QModelIndex &index, int role) const
{
    if (role != PageRole || !index.isValid() || index.row() >= count())
        return {};
    return QVariant::fromValue(m_pages.at(index.row()));
}

QHash<int, QByteArray> PageStack::roleNames() const
{
    return { { PageRole, "page" } };
}

QStringList PageStack::keys() const
{
    QStringList out;
    for (const RoutePage *page : m_pages)
        out.append(page->key());
    return out;
}

// The parent deletes the page with the stack, and C++ ownership keeps QML's garbage collector away
// from it.
void PageStack::adopt(RoutePage *page)
{
    page->setParent(this);
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
}

void PageStack::push(RoutePage *page)
{
    adopt(page);
    beginInsertRows({}, count(), count());
    m_pages.append(page);
    endInsertRows();
    emit countChanged();
    emit stackChanged();
}

void PageStack::pop()
{
    if (m_pages.isEmpty())
        return;
    removeFrom(m_pages.size() - 1);
    emit stackChanged();
}

void PageStack::removeFrom(qsizetype row)
{
    // replaceAll() passes the row count itself when nothing has to go.
    if (row >= m_pages.size())
        return;
    beginRemoveRows({}, static_cast<int>(row), count() - 1);
    // Copied before the cut, so that the pages can be deleted after the views have let go of their
    // rows.
    const QList<RoutePage *> gone = m_pages.mid(row);
    m_pages.resize(row);
    endRemoveRows();
    for (RoutePage *page : gone)
        page->deleteLater();
    emit countChanged();
}

void PageStack::replaceAll(QList<RoutePage *> pages)
{
    // Old keys a, b, c and new keys a, b, d keep two pages, remove c and insert d.
    qsizetype kept = 0;
    while (kept < m_pages.size() && kept < pages.size() && m_pages.at(kept)->key() == pages.at(kept)->key()) {
        m_pages.at(kept)->takeValuesOf(*pages.at(kept));
        // The stack takes over the pages passed in and deletes the duplicates, so the caller must
        // not use them afterwards.
        delete pages.at(kept);
        ++kept;
    }
    const bool removes = kept < m_pages.size();
    removeFrom(kept);
    if (kept < pages.size()) {
        for (qsizetype i = kept; i < pages.size(); ++i)
            adopt(pages.at(i));
        // After the cut count() equals kept: with 2 kept of 4, rows 2 to 3 are inserted.
        beginInsertRows({}, count(), static_cast<int>(count() + pages.size() - kept - 1));
        m_pages += pages.mid(kept);
        endInsertRows();
        emit countChanged();
    }
    // New values in kept pages alone do not count as a change of the stack.
    if (removes || kept < pages.size())
        emit stackChanged();
}

} // namespace olvex

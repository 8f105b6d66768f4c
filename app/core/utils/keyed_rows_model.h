#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QSharedPointer>

#include <algorithm>

namespace olvex {

// A row is a value with an `id`, or a shared pointer to one that a change replaces.
template <class Row> qint64 rowId(const Row &row)
{
    return row.id;
}
template <class T> qint64 rowId(const QSharedPointer<const T> &row)
{
    return row->id;
}
template <class Row> bool sameRow(const Row &a, const Row &b)
{
    return a == b;
}
template <class T> bool sameRow(const QSharedPointer<const T> &a, const QSharedPointer<const T> &b)
{
    return a == b || *a == *b;
}

// A list model whose rows are values with an `id` (or shared pointers to them). A new list is brought in row
// by row (the rows that went removed, each row then moved or inserted to its place, changed rows announced),
// so that a view keeps its place and the delegates of the rows that stay: a reset would take a scrolled list
// back to its top.
template <class Row, class Base = QAbstractListModel> class KeyedRowsModel : public Base {
public:
    using Base::Base;

protected:
    const QList<Row> &rows() const { return m_rows; }

    // True when the rows changed.
    bool setRows(const QList<Row> &next)
    {
        const bool shared = next.size() == m_rows.size() && next.constData() == m_rows.constData();
        if (shared
            || std::equal(next.cbegin(), next.cend(), m_rows.cbegin(), m_rows.cend(),
                [](const Row &a, const Row &b) { return sameRow(a, b); }))
            return false;
        QSet<qint64> ids;
        for (const Row &row : next)
            ids.insert(rowId(row));
        // Nothing shown yet, or ids that repeat so that no row can be followed.
        if (m_rows.isEmpty() || ids.size() != next.size()) {
            resetRows(next);
            return true;
        }
        QSet<qint64> kept;
        for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
            if (ids.contains(rowId(m_rows.at(i)))) {
                kept.insert(rowId(m_rows.at(i)));
                continue;
            }
            this->beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            this->endRemoveRows();
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            const Row &wanted = next.at(i);
            if (!kept.contains(rowId(wanted))) {
                // New rows that follow each other go in at once.
                qsizetype end = i + 1;
                while (end < next.size() && !kept.contains(rowId(next.at(end))))
                    ++end;
                this->beginInsertRows({}, int(i), int(end - 1));
                m_rows = m_rows.first(i) + next.mid(i, end - i) + m_rows.sliced(i);
                this->endInsertRows();
                i = end - 1;
                continue;
            }
            const auto from = std::find_if(
                m_rows.begin() + i, m_rows.end(), [&](const Row &r) { return rowId(r) == rowId(wanted); });
            const qsizetype at = from - m_rows.begin();
            if (at != i) {
                this->beginMoveRows({}, int(at), int(at), {}, int(i));
                m_rows.move(at, i);
                this->endMoveRows();
            }
            if (!sameRow(m_rows.at(i), wanted)) {
                m_rows[i] = wanted;
                emit this->dataChanged(this->index(int(i)), this->index(int(i)));
            }
        }
        return true;
    }

    // One row changed and moved as its source list did: followed without comparing whole lists.
    void followRow(qsizetype from, qsizetype to, const Row &row)
    {
        if (from != to) {
            this->beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
            m_rows.move(from, to);
            this->endMoveRows();
        }
        m_rows[to] = row;
        emit this->dataChanged(this->index(int(to)), this->index(int(to)));
    }

    // A list of another kind: shown from its top.
    void resetRows(const QList<Row> &next)
    {
        this->beginResetModel();
        m_rows = next;
        this->endResetModel();
    }

private:
    QList<Row> m_rows;
};

} // namespace olvex

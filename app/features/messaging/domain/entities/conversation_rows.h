#pragma once

#include "conversation.h"

#include <QList>
#include <QSharedPointer>

#include <algorithm>
#include <functional>
#include <iterator>

namespace olvex {

// An inbox's conversations in their order, each row held by a shared pointer to an immutable
// value: copies of the list (state, models) share the rows, a changed row is a new pointer, and
// moving a row moves a pointer, so one message costs the same in an inbox of any size. The ids
// are kept apart, side by side, so that finding a row reads no row.
class ConversationRows {
public:
    using Row = QSharedPointer<const Conversation>;

    // Reads as a list of values.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Conversation;
        using difference_type = qsizetype;
        using pointer = const Conversation *;
        using reference = const Conversation &;

        const_iterator() = default;
        explicit const_iterator(QList<Row>::const_iterator at)
            : m_at(at)
        {
        }
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        reference operator[](difference_type n) const { return *m_at[n]; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator &operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator &operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator &operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b)
        {
            return a.m_at - b.m_at;
        }
        friend auto operator<=>(const const_iterator &a, const const_iterator &b) = default;

    private:
        QList<Row>::const_iterator m_at;
    };
    using iterator = const_iterator;
    using value_type = Conversation;

    ConversationRows() = default;
    ConversationRows(QList<Conversation> values);
    explicit ConversationRows(QList<Row> rows)
        : m_rows(std::move(rows))
    {
        takeIds();
    }
    ConversationRows(std::initializer_list<Conversation> values)
        : ConversationRows(QList<Conversation>(values))
    {
    }

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const Conversation &at(qsizetype i) const { return *m_rows.at(i); }
    const Conversation &operator[](qsizetype i) const { return at(i); }
    const Conversation &first() const { return at(0); }
    const Conversation &last() const { return at(size() - 1); }
    const_iterator begin() const { return const_iterator(m_rows.cbegin()); }
    const_iterator end() const { return const_iterator(m_rows.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The shared rows, for a mirror of the list that keeps them without copying them.
    const QList<Row> &rows() const { return m_rows; }
    // The row of the conversation with this id; -1 when none.
    qsizetype indexOf(qint64 id) const;

    void append(Conversation c)
    {
        m_ids.append(c.id);
        m_rows.append(Row::create(std::move(c)));
    }
    void prepend(Conversation c)
    {
        m_ids.prepend(c.id);
        m_rows.prepend(Row::create(std::move(c)));
    }
    // Changes one row into a new value; the other copies of the list keep the old one.
    void edit(qsizetype i, const std::function<void(Conversation &)> &change);
    void move(qsizetype from, qsizetype to)
    {
        m_rows.move(from, to);
        m_ids.move(from, to);
    }
    void removeId(qint64 id);
    // Orders the rows, moving pointers only.
    template <class Less> void stableSort(Less less)
    {
        std::stable_sort(
            m_rows.begin(), m_rows.end(), [&](const Row &a, const Row &b) { return less(*a, *b); });
        takeIds();
    }
    void clear()
    {
        m_rows.clear();
        m_ids.clear();
    }

    QList<Conversation> toList() const;

    // Row by row by value; the same row is not compared again.
    bool operator==(const ConversationRows &other) const;
    bool operator==(const QList<Conversation> &values) const;

private:
    void takeIds();

    QList<Row> m_rows;
    QList<qint64> m_ids; // m_ids[i] is m_rows[i]->id
};

} // namespace olvex

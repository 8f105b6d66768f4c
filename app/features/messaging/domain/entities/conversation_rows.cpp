/*
 * Builds, searches and edits the inbox rows while keeping two lists in step: the row pointers and
 * the ids read from them. A change here either writes both at the same index or rebuilds the ids
 * with takeIds. If the ids lagged behind, indexOf would point at the wrong row.
 */
#include "conversation_rows.h"

namespace olvex {

ConversationRows::ConversationRows(QList<Conversation> values)
{
    m_rows.reserve(values.size());
    // The list is this call's own copy, so its values can be moved out without emptying the
    // caller's.
    for (Conversation &c : values)
        m_rows.append(Row::create(std::move(c)));
    takeIds();
}

void ConversationRows::takeIds()
{
    m_ids.resize(m_rows.size());
    std::transform(m_rows.cbegin(), m_rows.cend(), m_ids.begin(), [](const Row &r) { return r->id; });
}

qsizetype ConversationRows::indexOf(qint64 id) const
{
    return m_ids.indexOf(id);
}

void ConversationRows::edit(qsizetype i, const std::function<void(Conversation &)> &change)
{
    Conversation changed = *m_rows.at(i);
    change(changed);
    // The change may have set another id, so m_ids is updated too.
    m_ids[i] = changed.id;
    m_rows[i] = Row::create(std::move(changed));
}

void ConversationRows::removeId(qint64 id)
{
    if (m_rows.removeIf([id](const Row &r) { return r->id == id; }) > 0)
        takeIds();
}

QList<Conversation> ConversationRows::toList() const
{
    return QList<Conversation>(begin(), end());
}

bool ConversationRows::operator==(const ConversationRows &other) const
{
    // Copies that have not detached share one buffer, so the same address and size mean equal
    // rows.
    if (m_rows.size() == other.m_rows.size() && m_rows.constData() == other.m_rows.constData())
        return true;
    return std::equal(m_rows.cbegin(), m_rows.cend(), other.m_rows.cbegin(), other.m_rows.cend(),
        [](const Row &a, const Row &b) { return a == b || *a == *b; });
}

bool ConversationRows::operator==(const QList<Conversation> &values) const
{
    return std::equal(begin(), end(), values.cbegin(), values.cend());
}

} // namespace olvex

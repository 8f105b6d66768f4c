#pragma once

#include <QSet>
#include <QString>

namespace olvex {

// One shared copy of each distinct text of an answer's repeated fields ("sms", "inbound"): a
// large inbox then keeps a handful of strings for them instead of one per row.
class TextPool {
public:
    QString take(const QString &text) { return *m_texts.insert(text); }

private:
    QSet<QString> m_texts;
};

} // namespace olvex

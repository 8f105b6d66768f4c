#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace olvex::source_rules {

// The structs a source defines without a constructor of their own: aggregates, as far as the text
// tells (a base class or a destructor does not make one a class with a constructor).
QSet<QString> aggregatesIn(const QString &source);

// g++ 12 destroys an aggregate temporary made inside a co_await expression twice (a captured or
// member QString then loses a reference). Returns the 1-based lines of each co_await expression,
// read from the co_await to the end of its full expression, that holds a brace (a lambda, a
// braced or designated initialiser: the parameter it meets is not visible here, so every one) or
// one of `aggregates` made with parentheses; and of each default argument of a function returning
// a Task that is a lambda or makes one of `aggregates`.
QList<int> temporariesInCoAwait(const QString &source, const QSet<QString> &aggregates);

} // namespace olvex::source_rules

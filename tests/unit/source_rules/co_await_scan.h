#pragma once

#include <QList>
#include <QString>

namespace olvex::source_rules {

// g++ 12 destroys a lambda that stands inside a co_await expression twice (its captures lose
// a reference each time it runs). Returns the 1-based lines where a co_await expression, read
// from the co_await to the end of its full expression, holds a lambda.
QList<int> lambdasInCoAwait(const QString &source);

} // namespace olvex::source_rules

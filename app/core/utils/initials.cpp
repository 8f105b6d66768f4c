#include "initials.h"

#include <QStringList>

namespace olvex {

namespace {

// Whole characters, so that a surrogate pair is never cut in half.
QString leadingChars(const QString &text, int count)
{
    const QList<uint> codePoints = text.toUcs4();
    QString out;
    for (int i = 0; i < count && i < codePoints.size(); ++i)
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&codePoints[i]), 1);
    return out;
}

} // namespace

QString getInitials(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    const QStringList words = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() >= 2)
        return (leadingChars(words[0], 1) + leadingChars(words[1], 1)).toUpper();
    // The fallback reads the untrimmed text on purpose: " a" gives " A".
    return leadingChars(name, 2).toUpper();
}

} // namespace olvex

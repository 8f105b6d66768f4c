/*
 * Turns typed dial text into a grouped display form and a digits-only form. Both functions first
 * let text with a dialling symbol through untouched, then work on the same extracted digits, so
 * already formatted text can be formatted again.
 */
#include "dialpad_utils.h"

namespace olvex {

namespace {

bool keepsAsTyped(const QString &input)
{
    return input.contains(u'*') || input.contains(u'#') || input.contains(u'+');
}

QString asciiDigits(const QString &input)
{
    QString digits;
    for (QChar c : input) {
        // The explicit range leaves out digits of other scripts, which QChar::isDigit would
        // accept.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace

QString DialpadUtils::formatUSPhone(const QString &input)
{
    if (keepsAsTyped(input))
        return input;
    const QString digits = asciiDigits(input);
    const qsizetype n = digits.size();
    if (n == 0)
        return {};
    // The bracket closes only with the fourth digit: "212" gives "(212", "2125" gives "(212) 5".
    if (n <= 3)
        return u'(' + digits;
    if (n <= 6)
        return u'(' + digits.left(3) + QStringLiteral(") ") + digits.mid(3);
    return u'(' + digits.left(3) + QStringLiteral(") ") + digits.mid(3, 3) + u'-' + digits.mid(6);
}

QString DialpadUtils::getRawDigits(const QString &input)
{
    return keepsAsTyped(input) ? input : asciiDigits(input);
}

} // namespace olvex

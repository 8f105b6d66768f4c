/*
 * Builds a string of the given length from lower-case letters and digits, drawing each character
 * independently from the system's random generator.
 */
#include "random_token.h"

#include <QRandomGenerator>

namespace olvex::sipua {

QString randomToken(int length)
{
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString token;
    token.reserve(length);
    // sizeof counts the closing null, so 37 - 1 = 36 limits the index to 0 to 35.
    for (int i = 0; i < length; ++i)
        token.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    return token;
}

} // namespace olvex::sipua

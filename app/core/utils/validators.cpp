#include "validators.h"

#include <QRegularExpression>

namespace olvex {

std::optional<QString> Validators::email(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return QStringLiteral("Email is required");
    // "-" last in the class (a "-\." range is invalid); anchored so a trailing "\n" cannot pass.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([\w.-]+@([\w-]+\.)+[\w-]{2,4})")));
    if (!pattern.match(*value).hasMatch())
        return QStringLiteral("Please enter a valid email");
    return std::nullopt;
}

std::optional<QString> Validators::password(const std::optional<QString> &value)
{
    if (!value || value->isEmpty())
        return QStringLiteral("Password is required");
    if (value->size() < 6)
        return QStringLiteral("Password must be at least 6 characters");
    return std::nullopt;
}

} // namespace olvex

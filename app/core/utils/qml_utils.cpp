#include "qml_utils.h"

#include "initials.h"
#include "validators.h"

namespace olvex {

namespace {

// null and undefined are "no value"; anything else is read as text.
std::optional<QString> optionalText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

QVariant orNull(const std::optional<QString> &message)
{
    return message ? QVariant(*message) : QVariant::fromValue(nullptr);
}

} // namespace

QString QmlUtils::initials(const QString &name) const
{
    return getInitials(name);
}

QVariant QmlUtils::emailError(const QVariant &value) const
{
    return orNull(Validators::email(optionalText(value)));
}

QVariant QmlUtils::passwordError(const QVariant &value) const
{
    return orNull(Validators::password(optionalText(value)));
}

} // namespace olvex

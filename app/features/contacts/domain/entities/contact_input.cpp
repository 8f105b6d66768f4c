#include "contact_input.h"

#include "core/json/json_reader.h"
#include "features/messaging/domain/entities/text_form.h"

namespace olvex {

QJsonObject ContactFields::toJson() const
{
    return { { "type", type ? QJsonValue(wireValue(*type)) : QJsonValue() }, { "first_name", firstName },
        { "last_name", json::toJson(lastName) }, { "company", json::toJson(company) }, { "title", json::toJson(title) },
        { "phone_number", phoneNumber }, { "mobile_number", json::toJson(mobileNumber) },
        { "email", json::toJson(email) }, { "address", json::toJson(address) }, { "notes", json::toJson(notes) },
        { "is_favorite", isFavorite } };
}

QString ContactFields::printed(const char *typeName) const
{
    return TextForm(typeName)
        .add("type", type ? std::optional(toString(*type)) : std::nullopt)
        .add("firstName", firstName)
        .add("lastName", lastName)
        .add("company", company)
        .add("title", title)
        .add("phoneNumber", phoneNumber)
        .add("mobileNumber", mobileNumber)
        .add("email", email)
        .add("address", address)
        .add("notes", notes)
        .add("isFavorite", isFavorite)
        .done();
}

} // namespace olvex

#include "contact_input.h"

#include "core/json/json_reader.h"
#include "features/messaging/domain/entities/text_form.h"

namespace olvex {

OrderedJsonObject ContactFields::toBody() const
{
    return OrderedJsonObject()
        .add("type", type ? QJsonValue(wireValue(*type)) : QJsonValue())
        .add("first_name", firstName)
        .add("last_name", json::toJson(lastName))
        .add("company", json::toJson(company))
        .add("title", json::toJson(title))
        .add("phone_number", phoneNumber)
        .add("mobile_number", json::toJson(mobileNumber))
        .add("email", json::toJson(email))
        .add("address", json::toJson(address))
        .add("notes", json::toJson(notes))
        .add("is_favorite", isFavorite);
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

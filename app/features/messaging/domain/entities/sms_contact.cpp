/*
 * Reads the answer of a contact search, its rows and its paging data, and writes it back as JSON
 * or labelled text. SmsContactsResponse::fromJson drives the reading: it passes each element of
 * data to SmsContactDto and the optional meta object to SmsContactsMeta. Writing follows the same
 * path in the other direction. The key names appear once in each fromJson and once in the matching
 * toJson, and the two must agree.
 */
#include "sms_contact.h"

#include "core/json/json_reader.h"
#include "text_form.h"

#include <QJsonArray>

namespace olvex {

// A row needs only its id; the texts may be absent, and the favourite flag then falls back to
// false.
SmsContactDto SmsContactDto::fromJson(const QJsonObject &json)
{
    using namespace json;
    SmsContactDto c;
    c.id = requireInt(json, QStringLiteral("id"));
    c.fullName = optionalString(json, QStringLiteral("full_name"));
    c.firstName = optionalString(json, QStringLiteral("first_name"));
    c.lastName = optionalString(json, QStringLiteral("last_name"));
    c.phoneNumber = optionalString(json, QStringLiteral("phone_number"));
    c.mobileNumber = optionalString(json, QStringLiteral("mobile_number"));
    c.formattedPhone = optionalString(json, QStringLiteral("formatted_phone"));
    c.email = optionalString(json, QStringLiteral("email"));
    c.company = optionalString(json, QStringLiteral("company"));
    c.isFavorite = optionalBool(json, QStringLiteral("is_favorite")).value_or(false);
    c.avatarUrl = optionalString(json, QStringLiteral("avatar_url"));
    c.avatar = optionalString(json, QStringLiteral("avatar"));
    c.type = optionalString(json, QStringLiteral("type"));
    c.initials = optionalString(json, QStringLiteral("initials"));
    return c;
}

QJsonObject SmsContactDto::toJson() const
{
    using json::toJson;
    // The optional texts go through json::toJson, made visible by the using-declaration; the
    // member of the same name would hide it otherwise.
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("full_name"), toJson(fullName) },
        { QStringLiteral("first_name"), toJson(firstName) },
        { QStringLiteral("last_name"), toJson(lastName) },
        { QStringLiteral("phone_number"), toJson(phoneNumber) },
        { QStringLiteral("mobile_number"), toJson(mobileNumber) },
        { QStringLiteral("formatted_phone"), toJson(formattedPhone) },
        { QStringLiteral("email"), toJson(email) },
        { QStringLiteral("company"), toJson(company) },
        { QStringLiteral("is_favorite"), isFavorite },
        { QStringLiteral("avatar_url"), toJson(avatarUrl) },
        { QStringLiteral("avatar"), toJson(avatar) },
        { QStringLiteral("type"), toJson(type) },
        { QStringLiteral("initials"), toJson(initials) },
    };
}

QString SmsContactDto::toString() const
{
    return TextForm("SmsContactDto")
        .add("id", id)
        .add("fullName", fullName)
        .add("firstName", firstName)
        .add("lastName", lastName)
        .add("phoneNumber", phoneNumber)
        .add("mobileNumber", mobileNumber)
        .add("formattedPhone", formattedPhone)
        .add("email", email)
        .add("company", company)
        .add("isFavorite", isFavorite)
        .add("avatarUrl", avatarUrl)
        .add("avatar", avatar)
        .add("type", type)
        .add("initials", initials)
        .done();
}

// Builds the name to show from whatever the row holds; it is empty when the row has no name at
// all.
QString SmsContactDto::name() const
{
    // A full name that is present is returned as it is, without looking at the parts.
    if (fullName)
        return *fullName;
    // Trimming removes the joining space when a part is missing: no first name and "Lee" make "
    // Lee" and then "Lee". With both absent, the lone space becomes an empty string.
    return (firstName.value_or(QString()) + QLatin1Char(' ') + lastName.value_or(QString())).trimmed();
}

SmsContactsMeta SmsContactsMeta::fromJson(const QJsonObject &json)
{
    using namespace json;
    // The values fill the struct by position, so their order must match the fields in the header.
    // All four have the same type, and a swap would compile without a warning.
    return {
        optionalInt(json, QStringLiteral("current_page")),
        optionalInt(json, QStringLiteral("last_page")),
        optionalInt(json, QStringLiteral("per_page")),
        optionalInt(json, QStringLiteral("total")),
    };
}

QJsonObject SmsContactsMeta::toJson() const
{
    using json::toJson;
    // Here the pairs carry their keys, so their order does not matter.
    return {
        { QStringLiteral("current_page"), toJson(currentPage) },
        { QStringLiteral("last_page"), toJson(lastPage) },
        { QStringLiteral("per_page"), toJson(perPage) },
        { QStringLiteral("total"), toJson(total) },
    };
}

QString SmsContactsMeta::toString() const
{
    return TextForm("SmsContactsMeta")
        .add("currentPage", currentPage)
        .add("lastPage", lastPage)
        .add("perPage", perPage)
        .add("total", total)
        .done();
}

SmsContactsResponse SmsContactsResponse::fromJson(const QJsonObject &json)
{
    using namespace json;
    SmsContactsResponse r;
    // The list is required, unlike meta. Each element must pass asObject before it is read;
    // "data[]" is the name handed along for an element.
    r.data = requireList(json, QStringLiteral("data"),
        [](const QJsonValue &v) { return SmsContactDto::fromJson(asObject(v, QStringLiteral("data[]"))); });
    // Without this object, meta stays empty, which differs from a meta whose four numbers are all
    // absent.
    if (auto meta = optionalObject(json, QStringLiteral("meta")))
        r.meta = SmsContactsMeta::fromJson(*meta);
    return r;
}

QJsonObject SmsContactsResponse::toJson() const
{
    // An empty result still writes data as an empty array, the form that fromJson requires.
    QJsonArray rows;
    for (const SmsContactDto &c : data)
        rows.append(c.toJson());
    // The two branches need one common type, so the object is wrapped in QJsonValue; the default
    // QJsonValue is a JSON null.
    return {
        { QStringLiteral("data"), rows },
        { QStringLiteral("meta"), meta ? QJsonValue(meta->toJson()) : QJsonValue() },
    };
}

QString SmsContactsResponse::toString() const
{
    return TextForm("SmsContactsResponse").add("data", data).add("meta", meta).done();
}

} // namespace olvex

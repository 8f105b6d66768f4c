#include "contact.h"

#include "core/json/json_reader.h"
#include "features/messaging/domain/entities/text_form.h"

#include <QJsonArray>

#include <stdexcept>

namespace olvex {

namespace {

const QString dataKey = QStringLiteral("data");

QList<Contact> contactList(const QJsonArray &array)
{
    return json::readList(
        array, [](const QJsonValue &v) { return Contact::fromJson(json::asObject(v, dataKey)); });
}

QJsonArray toArray(const QList<Contact> &contacts)
{
    QJsonArray out;
    for (const Contact &c : contacts)
        out.append(c.toJson());
    return out;
}

QList<Contact> optionalContacts(const QJsonObject &json, const QString &key)
{
    return json::isAbsent(json, key) ? QList<Contact>() : contactList(json::asArray(json.value(key), key));
}

QString firstLetter(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text->left(1) : QString();
}

} // namespace

QString wireValue(ContactType type)
{
    return type == ContactType::shared ? QStringLiteral("shared") : QStringLiteral("personal");
}

QString toString(ContactType type)
{
    return QStringLiteral("ContactType.") + wireValue(type);
}

ContactType contactTypeFromJson(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return ContactType::personal;
    if (!value.isString())
        json::fail(QStringLiteral("'type' must be a string"));
    if (value.toString() == u"personal")
        return ContactType::personal;
    if (value.toString() == u"shared")
        return ContactType::shared;
    throw std::invalid_argument(QStringLiteral("Invalid contact type '%1'; supported: personal, shared")
                                    .arg(value.toString())
                                    .toStdString());
}

Contact Contact::fromJson(const QJsonObject &json)
{
    Contact c;
    c.id = json::requireInt(json, "id");
    c.type = contactTypeFromJson(json.value("type"));
    c.firstName = json::requireString(json, "first_name");
    c.lastName = json::optionalString(json, "last_name");
    c.fullName = json::optionalString(json, "full_name");
    c.displayName = json::optionalString(json, "display_name");
    c.initials = json::optionalString(json, "initials");
    c.company = json::optionalString(json, "company");
    c.title = json::optionalString(json, "title");
    c.phoneNumber = json::requireString(json, "phone_number");
    c.mobileNumber = json::optionalString(json, "mobile_number");
    c.email = json::optionalString(json, "email");
    c.address = json::optionalString(json, "address");
    c.notes = json::optionalString(json, "notes");
    c.photoUrl = json::optionalString(json, "photo_url");
    c.isFavorite = json::optionalBool(json, "is_favorite").value_or(false);
    c.customFields = json::optionalObject(json, "custom_fields");
    c.userId = json::optionalInt(json, "user_id");
    c.createdBy = json::optionalInt(json, "created_by");
    c.tenantId = json::optionalInt(json, "tenant_id");
    c.createdAt = json::optionalDate(json, "created_at");
    c.updatedAt = json::optionalDate(json, "updated_at");
    return c;
}

QJsonObject Contact::toJson() const
{
    return { { "id", id }, { "type", wireValue(type) }, { "first_name", firstName },
        { "last_name", json::toJson(lastName) }, { "full_name", json::toJson(fullName) },
        { "display_name", json::toJson(displayName) }, { "initials", json::toJson(initials) },
        { "company", json::toJson(company) }, { "title", json::toJson(title) },
        { "phone_number", phoneNumber }, { "mobile_number", json::toJson(mobileNumber) },
        { "email", json::toJson(email) }, { "address", json::toJson(address) },
        { "notes", json::toJson(notes) }, { "photo_url", json::toJson(photoUrl) },
        { "is_favorite", isFavorite },
        { "custom_fields", customFields ? QJsonValue(*customFields) : QJsonValue() },
        { "user_id", json::toJson(userId) }, { "created_by", json::toJson(createdBy) },
        { "tenant_id", json::toJson(tenantId) }, { "created_at", json::toJson(createdAt) },
        { "updated_at", json::toJson(updatedAt) } };
}

QString Contact::toString() const
{
    return TextForm("Contact")
        .add("id", id)
        .add("type", olvex::toString(type))
        .add("firstName", firstName)
        .add("lastName", lastName)
        .add("fullName", fullName)
        .add("displayName", displayName)
        .add("initials", initials)
        .add("company", company)
        .add("title", title)
        .add("phoneNumber", phoneNumber)
        .add("mobileNumber", mobileNumber)
        .add("email", email)
        .add("address", address)
        .add("notes", notes)
        .add("photoUrl", photoUrl)
        .add("isFavorite", isFavorite)
        .add("customFields", customFields)
        .add("userId", userId)
        .add("createdBy", createdBy)
        .add("tenantId", tenantId)
        .add("createdAt", createdAt)
        .add("updatedAt", updatedAt)
        .done();
}

QString Contact::computedDisplayName() const
{
    if (displayName && !displayName->isEmpty())
        return *displayName;
    if (fullName && !fullName->isEmpty())
        return *fullName;
    QStringList parts;
    if (!firstName.isEmpty())
        parts.append(firstName);
    if (lastName && !lastName->isEmpty())
        parts.append(*lastName);
    return parts.join(QLatin1Char(' '));
}

QString Contact::computedInitials() const
{
    if (initials && !initials->isEmpty())
        return *initials;
    return (firstLetter(firstName) + firstLetter(lastName)).toUpper();
}

PaginatedContacts PaginatedContacts::fromJson(const QJsonObject &json)
{
    PaginatedContacts page;
    page.data = contactList(json::asArray(json.value(dataKey), dataKey));
    page.currentPage = json::requireInt(json, "current_page");
    page.lastPage = json::requireInt(json, "last_page");
    page.perPage = json::requireInt(json, "per_page");
    page.total = json::requireInt(json, "total");
    return page;
}

QJsonObject PaginatedContacts::toJson() const
{
    return { { "data", toArray(data) }, { "current_page", currentPage }, { "last_page", lastPage },
        { "per_page", perPage }, { "total", total } };
}

QString PaginatedContacts::toString() const
{
    return TextForm("PaginatedContacts")
        .add("data", data)
        .add("currentPage", currentPage)
        .add("lastPage", lastPage)
        .add("perPage", perPage)
        .add("total", total)
        .done();
}

QuickAccessContacts QuickAccessContacts::fromJson(const QJsonObject &json)
{
    return { optionalContacts(json, "favorites"), optionalContacts(json, "recent"),
        optionalContacts(json, "frequent") };
}

QJsonObject QuickAccessContacts::toJson() const
{
    return { { "favorites", toArray(favorites) }, { "recent", toArray(recent) },
        { "frequent", toArray(frequent) } };
}

QString QuickAccessContacts::toString() const
{
    return TextForm("QuickAccessContacts")
        .add("favorites", favorites)
        .add("recent", recent)
        .add("frequent", frequent)
        .done();
}

} // namespace olvex

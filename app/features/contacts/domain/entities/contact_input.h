#pragma once

#include "contact.h"

#include "core/json/ordered_json_object.h"

#include <QString>

#include <optional>

namespace olvex {

// The editable fields of a contact, as a create or an update sends them: all eleven keys in
// their fixed order, every absent value as JSON null (so an update clears what is left empty).
struct ContactFields {
    std::optional<ContactType> type;
    QString firstName;
    std::optional<QString> lastName;
    std::optional<QString> company;
    std::optional<QString> title;
    QString phoneNumber;
    std::optional<QString> mobileNumber;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> notes;
    bool isFavorite = false;

    OrderedJsonObject toBody() const;
    bool operator==(const ContactFields &) const = default;

protected:
    QString printed(const char *typeName) const;
};

// The body that creates a contact; its type is always given.
struct CreateContactInput : ContactFields {
    QString toString() const { return printed("CreateContactInput"); }
    bool operator==(const CreateContactInput &) const = default;
};

// The body that replaces a contact's editable fields.
struct UpdateContactInput : ContactFields {
    QString toString() const { return printed("UpdateContactInput"); }
    bool operator==(const UpdateContactInput &) const = default;
};

} // namespace olvex

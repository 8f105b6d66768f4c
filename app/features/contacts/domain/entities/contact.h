#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// The kind of an address-book entry.
enum class ContactType { personal, shared };

// "personal" or "shared".
QString wireValue(ContactType type);
// A missing or null value is personal; any other text throws std::invalid_argument.
ContactType contactTypeFromJson(const QJsonValue &value);
QString toString(ContactType type);

// One address-book entry, read strictly: a bad field fails the whole answer.
struct Contact {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString displayText READ computedDisplayName)
    Q_PROPERTY(QString initialsText READ computedInitials)
    Q_PROPERTY(QString phoneNumber MEMBER phoneNumber)

public:
    qint64 id = 0;
    ContactType type = ContactType::personal;
    QString firstName;
    std::optional<QString> lastName;
    std::optional<QString> fullName;
    std::optional<QString> displayName;
    std::optional<QString> initials;
    std::optional<QString> company;
    std::optional<QString> title;
    QString phoneNumber;
    std::optional<QString> mobileNumber;
    std::optional<QString> email;
    std::optional<QString> address;
    std::optional<QString> notes;
    std::optional<QString> photoUrl;
    bool isFavorite = false;
    std::optional<QJsonObject> customFields;
    std::optional<qint64> userId;
    std::optional<qint64> createdBy;
    std::optional<qint64> tenantId;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static Contact fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // The server's display name, else its full name, else first and last name.
    QString computedDisplayName() const;
    // The server's initials as sent, else the first letters of first and last name.
    QString computedInitials() const;

    bool operator==(const Contact &) const = default;
};

// One page of the contact list (only the first page is ever asked for).
struct PaginatedContacts {
    QList<Contact> data;
    qint64 currentPage = 0;
    qint64 lastPage = 0;
    qint64 perPage = 0;
    qint64 total = 0;

    static PaginatedContacts fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const PaginatedContacts &) const = default;
};

// The starred, recent and frequent contacts of the signed-in user.
struct QuickAccessContacts {
    QList<Contact> favorites;
    QList<Contact> recent;
    QList<Contact> frequent;

    static QuickAccessContacts fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const QuickAccessContacts &) const = default;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::Contact)

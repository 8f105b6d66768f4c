/*
 * Declares the value types for a contact search answer: the rows, the paging numbers and the
 * response that holds both. Each can be read from JSON, written back and compared field by field.
 * Optional fields keep an absent value apart from an empty or zero one.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace olvex {

// One row of the contact search used to start a conversation.
struct SmsContactDto {
    qint64 id = 0;
    std::optional<QString> fullName;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phoneNumber;
    std::optional<QString> mobileNumber;
    std::optional<QString> formattedPhone;
    std::optional<QString> email;
    std::optional<QString> company;
    bool isFavorite = false;
    std::optional<QString> avatarUrl;
    std::optional<QString> avatar;
    std::optional<QString> type;
    std::optional<QString> initials;

    static SmsContactDto fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SmsContactDto &) const = default;

    // Computed on each call from fullName or the two name parts, and not written by toJson.
    QString name() const;
};

// fromJson fills these fields by position, so keep their order in step with it.
struct SmsContactsMeta {
    std::optional<qint64> currentPage;
    std::optional<qint64> lastPage;
    std::optional<qint64> perPage;
    std::optional<qint64> total;

    static SmsContactsMeta fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SmsContactsMeta &) const = default;
};

struct SmsContactsResponse {
    QList<SmsContactDto> data;
    // Empty when the answer carried no paging object.
    std::optional<SmsContactsMeta> meta;

    static SmsContactsResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const SmsContactsResponse &) const = default;
};

} // namespace olvex

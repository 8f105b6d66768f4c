#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// The user's company on the hosted service.
struct Tenant {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
public:
    qint64 id = 0;
    QString name;
    std::optional<QString> slug;
    std::optional<QString> domain;
    std::optional<QString> status;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    // Strict: throws json::JsonError for a missing required member, a wrong type or a bad date.
    static Tenant fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    bool operator==(const Tenant &) const = default;
};

// The user's telephony extension.
struct ExtensionInfo {
    Q_GADGET
    Q_PROPERTY(QString extensionNumber READ extensionNumberText)
public:
    std::optional<qint64> id;
    std::optional<QString> extensionNumber;
    std::optional<QString> status;
    std::optional<QString> description;
    std::optional<bool> voicemailEnabled;
    std::optional<bool> dndEnabled;

    static ExtensionInfo fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;
    QString extensionNumberText() const { return extensionNumber.value_or(QString()); }
    bool operator==(const ExtensionInfo &) const = default;
};

// The signed-in user.
struct User {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString avatarUrl READ avatarUrlText)
public:
    qint64 id = 0;
    QString email;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> avatarUrl;
    std::optional<QString> role;
    std::optional<qint64> tenantId;
    std::optional<Tenant> tenant;
    std::optional<ExtensionInfo> extension;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;

    static User fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    QString toString() const;

    // First and last name joined by a blank, skipping empty ones; else the e-mail.
    QString name() const;
    QString avatarUrlText() const { return avatarUrl.value_or(QString()); }
    bool operator==(const User &) const = default;
};

size_t qHash(const Tenant &tenant, size_t seed = 0);
size_t qHash(const ExtensionInfo &extension, size_t seed = 0);
size_t qHash(const User &user, size_t seed = 0);

} // namespace olvex

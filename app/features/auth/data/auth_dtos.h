#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace olvex {

// The body of the sign-in call.
struct LoginRequest {
    QString email;
    QString password;
    QString deviceName;

    QJsonObject toJson() const;
    bool operator==(const LoginRequest &) const = default;
};

struct LoginUserData {
    qint64 id = 0;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString email;
    std::optional<QString> role;
    std::optional<QString> presenceStatus;

    static LoginUserData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const LoginUserData &) const = default;
};

struct LoginTenantData {
    qint64 id = 0;
    QString name;
    std::optional<QString> domain;

    static LoginTenantData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const LoginTenantData &) const = default;
};

struct LoginExtensionData {
    std::optional<qint64> id;
    std::optional<QString> extensionNumber;
    bool voicemailEnabled = false;
    bool dndEnabled = false;

    static LoginExtensionData fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool operator==(const LoginExtensionData &) const = default;
};

// The sign-in answer. Reading is strict: a missing "message" or a malformed member fails.
struct LoginResponse {
    QString message;
    std::optional<QString> token;
    std::optional<QString> refreshToken;
    QStringList abilities;
    std::optional<LoginUserData> user;
    std::optional<LoginTenantData> tenant;
    std::optional<LoginExtensionData> extension;
    bool requires2fa = false;
    std::optional<qint64> userId;

    static LoginResponse fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    bool isSuccess() const { return token && !token->isEmpty(); }
    bool operator==(const LoginResponse &) const = default;
};

} // namespace olvex

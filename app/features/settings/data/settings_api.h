#pragma once

#include "core/state/provider_container.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace olvex {

class ApiClient;

// REST client of the signed-in user's own account. Keeps no state and catches nothing:
// every failure, a body that is not a JSON object included, reaches the caller.
class SettingsApi {
public:
    explicit SettingsApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<QJsonObject> getPreferences();
    QCoro::Task<QJsonObject> updatePreferences(QJsonObject partial);
    QCoro::Task<QJsonObject> getPresence();
    QCoro::Task<void> enableDnd();
    QCoro::Task<void> disableDnd();
    QCoro::Task<QJsonObject> getSessions();
    QCoro::Task<void> revokeSession(qint64 sessionId);
    QCoro::Task<void> updatePassword(QString currentPassword, QString password, QString passwordConfirmation);
    QCoro::Task<QJsonObject> updateProfile(QString firstName, QString lastName, QString phone, QString email);
    static constexpr qint64 avatarMaxBytes = 5 * 1024 * 1024;
    // Fails before sending when the photo is larger than avatarMaxBytes or is not a picture;
    // the part carries the detected picture type.
    QCoro::Task<QJsonObject> uploadProfileAvatar(QString fileName, QByteArray bytes);

    // The part's file name: the last piece after any "/" or "\".
    static QString avatarFileName(const QString &filePath);

private:
    std::shared_ptr<ApiClient> m_client;
};

extern const Provider<SettingsApi> settingsApiProvider;

} // namespace olvex

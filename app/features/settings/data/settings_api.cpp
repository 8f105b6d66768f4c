#include "settings_api.h"

#include "core/error/app_exception.h"
#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QtConcurrent>

#include <stdexcept>

namespace olvex {

namespace {

// Any body but a JSON object fails the call.
QJsonObject objectOf(const ApiResponse &response)
{
    return response.object();
}

// The picture type of a photo, checked on a worker thread so that decoding a large file never
// stalls the UI; empty when the bytes are no picture we send.
QCoro::Task<QString> pictureTypeOffThread(QByteArray bytes)
{
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    auto detect = [bytes]() -> QString {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        static const QHash<QByteArray, QString> types { { "png", "image/png" }, { "jpeg", "image/jpeg" },
            { "jpg", "image/jpeg" }, { "gif", "image/gif" }, { "bmp", "image/bmp" },
            { "webp", "image/webp" } };
        const QString type = types.value(reader.format().toLower());
        return type.isEmpty() || reader.read().isNull() ? QString() : type;
    };
    QFuture<QString> detecting = QtConcurrent::run(detect);
    co_return co_await detecting;
}

} // namespace

const Provider<SettingsApi> settingsApiProvider { QStringLiteral("settingsApiProvider"),
    [](ProviderContainer &c) { return makeProvided<SettingsApi>(c.readShared(apiClientProvider)); } };

SettingsApi::SettingsApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QJsonObject> SettingsApi::getPreferences()
{
    co_return objectOf(co_await m_client->get(ApiEndpoints::mePreferences));
}

QCoro::Task<QJsonObject> SettingsApi::updatePreferences(QJsonObject partial)
{
    co_return objectOf(co_await m_client->patch(ApiEndpoints::mePreferences, QJsonValue(partial)));
}

QCoro::Task<QJsonObject> SettingsApi::getPresence()
{
    co_return objectOf(co_await m_client->get(ApiEndpoints::mePresence));
}

QCoro::Task<void> SettingsApi::enableDnd()
{
    co_await m_client->post(ApiEndpoints::mePresenceDnd);
}

QCoro::Task<void> SettingsApi::disableDnd()
{
    co_await m_client->del(ApiEndpoints::mePresenceDnd);
}

QCoro::Task<QJsonObject> SettingsApi::getSessions()
{
    co_return objectOf(co_await m_client->get(ApiEndpoints::meProfileSessions));
}

QCoro::Task<void> SettingsApi::revokeSession(qint64 sessionId)
{
    co_await m_client->del(ApiEndpoints::meProfileSession(sessionId));
}

QCoro::Task<void> SettingsApi::updatePassword(
    QString currentPassword, QString password, QString passwordConfirmation)
{
    QJsonObject body;
    body.insert(QStringLiteral("current_password"), currentPassword);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("password_confirmation"), passwordConfirmation);
    co_await m_client->put(ApiEndpoints::meProfilePassword, QJsonValue(body));
}

QCoro::Task<QJsonObject> SettingsApi::updateProfile(
    QString firstName, QString lastName, QString phone, QString email)
{
    QJsonObject body;
    body.insert(QStringLiteral("first_name"), firstName);
    body.insert(QStringLiteral("last_name"), lastName);
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("email"), email);
    co_return objectOf(co_await m_client->put(ApiEndpoints::meProfile, QJsonValue(body)));
}

QCoro::Task<QJsonObject> SettingsApi::uploadProfileAvatar(QString fileName, QByteArray bytes)
{
    if (bytes.size() > avatarMaxBytes)
        throw AppException(QStringLiteral("The picture is larger than 5 MB"));
    const QString type = co_await pictureTypeOffThread(bytes);
    if (type.isEmpty())
        throw AppException(QStringLiteral("The file is not a picture"));
    MultipartBody form;
    form.fields.append(MultipartField::file(QStringLiteral("avatar"), avatarFileName(fileName), bytes, type));
    co_return objectOf(co_await m_client->post(ApiEndpoints::meProfileAvatar, form));
}

QString SettingsApi::avatarFileName(const QString &filePath)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return filePath.split(separators).constLast();
}

} // namespace olvex

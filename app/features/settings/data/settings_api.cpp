#include "settings_api.h"

#include "core/network/api_client.h"
#include "core/network/api_endpoints.h"

#include <QCoroFuture>
#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>

#include <stdexcept>

namespace olvex {

namespace {

// Any body but a JSON object fails the call.
QJsonObject objectOf(const ApiResponse &response) { return response.object(); }

QCoro::Task<QByteArray> readFileOffThread(QString path)
{
    // Read on a worker thread so that a slow disk never stalls the UI; the failure is
    // raised back here, since exceptions do not cross QtConcurrent cleanly.
    struct Read {
        bool ok = false;
        QByteArray bytes;
        QString error;
    };
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    auto readFile = [path]() {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Read { false, {}, file.errorString() };
        return Read { true, file.readAll(), {} };
    };
    QFuture<Read> reading = QtConcurrent::run(readFile);
    const Read read = co_await reading;
    if (!read.ok)
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, read.error).toStdString());
    co_return read.bytes;
}

} // namespace

const Provider<SettingsApi> settingsApiProvider { QStringLiteral("settingsApiProvider"), [](ProviderContainer &c) {
    return makeProvided<SettingsApi>(c.readShared(apiClientProvider));
} };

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

QCoro::Task<void> SettingsApi::enableDnd() { co_await m_client->post(ApiEndpoints::mePresenceDnd); }

QCoro::Task<void> SettingsApi::disableDnd() { co_await m_client->del(ApiEndpoints::mePresenceDnd); }

QCoro::Task<QJsonObject> SettingsApi::getSessions()
{
    co_return objectOf(co_await m_client->get(ApiEndpoints::meProfileSessions));
}

QCoro::Task<void> SettingsApi::revokeSession(qint64 sessionId)
{
    co_await m_client->del(ApiEndpoints::meProfileSession(sessionId));
}

QCoro::Task<void> SettingsApi::updatePassword(QString currentPassword, QString password, QString passwordConfirmation)
{
    QJsonObject body;
    body.insert(QStringLiteral("current_password"), currentPassword);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("password_confirmation"), passwordConfirmation);
    co_await m_client->put(ApiEndpoints::meProfilePassword, QJsonValue(body));
}

QCoro::Task<QJsonObject> SettingsApi::updateProfile(QString firstName, QString lastName, QString phone, QString email)
{
    QJsonObject body;
    body.insert(QStringLiteral("first_name"), firstName);
    body.insert(QStringLiteral("last_name"), lastName);
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("email"), email);
    co_return objectOf(co_await m_client->put(ApiEndpoints::meProfile, QJsonValue(body)));
}

QCoro::Task<QJsonObject> SettingsApi::uploadProfileAvatar(QString filePath)
{
    const QByteArray bytes = co_await readFileOffThread(filePath);
    MultipartBody form;
    form.fields.append(MultipartField::file(QStringLiteral("avatar"), avatarFileName(filePath), bytes));
    co_return objectOf(co_await m_client->post(ApiEndpoints::meProfileAvatar, form));
}

QString SettingsApi::avatarFileName(const QString &filePath)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return filePath.split(separators).constLast();
}

} // namespace olvex

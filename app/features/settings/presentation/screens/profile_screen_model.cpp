/*
 * Backs the profile page: it shows the signed-in user, holds the editable copies of the contact
 * fields, and runs the profile save and the photo upload. Displayed values are read from the auth
 * controller on each call, while the form fields are filled once at construction. Saving goes
 * through the settings controller, which answers only true or false; the upload calls the settings
 * API directly and handles its exceptions here. Both coroutines check after each wait that the
 * page still exists.
 */
#include "profile_screen_model.h"

#include "settings_texts.h"

#include "core/config/env_config.h"
#include "core/error/failure_text.h"
#include "core/platform/platform.h"
#include "core/state/provider_container.h"
#include "core/utils/initials.h"
#include "features/auth/presentation/auth_controller.h"
#include "features/settings/data/settings_api.h"
#include "features/settings/presentation/providers/settings_controller.h"
#include "shared/widgets/lasting_message.h"

#include <olvex/platform/files.h>

#include <QPointer>

namespace olvex {

namespace {

const std::optional<User> &userOf(const AuthController &auth)
{
    return auth.state().user;
}

} // namespace

ProfileScreenModel::ProfileScreenModel(QObject *parent)
    : QObject(parent)
    , m_auth(ProviderContainer::current().read(authControllerProvider))
{
    // Later changes of the user are only passed on as a signal; the form fields filled below are
    // not overwritten, so typed text is kept.
    connect(&m_auth, &AuthController::stateChanged, this, &ProfileScreenModel::userChanged);
    if (const auto &user = userOf(m_auth)) {
        m_firstName = user->firstName.value_or(QString());
        m_lastName = user->lastName.value_or(QString());
        m_email = user->email;
        m_phone = user->phone.value_or(QString());
    }
}

bool ProfileScreenModel::hasUser() const
{
    return userOf(m_auth).has_value();
}
QString ProfileScreenModel::name() const
{
    return hasUser() ? userOf(m_auth)->name() : QString();
}
QString ProfileScreenModel::roleText() const
{
    // "User" stands in for a missing role only; with nobody signed in the text is empty.
    return hasUser() ? userOf(m_auth)->role.value_or(QStringLiteral("User")) : QString();
}
QString ProfileScreenModel::initials() const
{
    return getInitials(name());
}
QString ProfileScreenModel::avatarUrl() const
{
    if (!hasUser() || !userOf(m_auth)->avatarUrl)
        return {};
    return settings_texts::profileAvatarUrl(*userOf(m_auth)->avatarUrl, EnvConfig::apiBaseUrl());
}
bool ProfileScreenModel::hasTenant() const
{
    // Includes the hasUser() check, so company() and domain() can dereference both optionals after
    // this one test. hasExtension() does the same for the extension values.
    return hasUser() && userOf(m_auth)->tenant.has_value();
}
QString ProfileScreenModel::company() const
{
    return hasTenant() ? userOf(m_auth)->tenant->name : QString();
}
QString ProfileScreenModel::domain() const
{
    return hasTenant() ? userOf(m_auth)->tenant->domain.value_or(QString()) : QString();
}
bool ProfileScreenModel::hasExtension() const
{
    return hasUser() && userOf(m_auth)->extension.has_value();
}
QString ProfileScreenModel::extensionNumber() const
{
    // An extension without a number shows "-", while no extension at all gives empty text.
    return hasExtension() ? userOf(m_auth)->extension->extensionNumber.value_or(QStringLiteral("-"))
                          : QString();
}
bool ProfileScreenModel::voicemailEnabled() const
{
    return hasExtension() && userOf(m_auth)->extension->voicemailEnabled.value_or(false);
}
bool ProfileScreenModel::dndEnabled() const
{
    return hasExtension() && userOf(m_auth)->extension->dndEnabled.value_or(false);
}

void ProfileScreenModel::save()
{
    // runSave() sets the flag before its first wait, so a second call during a running save ends
    // here.
    if (m_saving)
        return;
    runSave();
}

QCoro::Task<void> ProfileScreenModel::runSave()
{
    m_saving = true;
    emit flagsChanged();
    QPointer<ProfileScreenModel> self(this);
    SettingsController &settings = ProviderContainer::current().read(settingsProvider);
    // No try is needed, as updateProfile() turns a failed request into false. A successful save
    // leaves the signed-in user alone, so name() keeps giving the earlier name.
    const bool ok = co_await settings.updateProfile(
        m_firstName.trimmed(), m_lastName.trimmed(), m_phone.trimmed(), m_email.trimmed());
    if (!self)
        co_return;
    m_saving = false;
    // After a failure the form stays in edit mode with the typed values, ready for another
    // attempt.
    if (ok)
        m_editing = false;
    emit flagsChanged();
    emit message(
        ok ? QStringLiteral("Profile updated successfully") : QStringLiteral("Failed to update profile"));
}

void ProfileScreenModel::takeUploadedUser(const QJsonValue &data)
{
    // An answer that holds no user record changes nothing; a record that cannot be read throws.
    if (!data.isObject())
        return;
    // An exception from here ends up in the catch of runUpload(), which reports it as a failed
    // upload.
    User user = User::fromJson(data.toObject());
    // A record without tenant or extension takes them from the present user; otherwise company()
    // and the extension values would go blank after a new photo. This has to happen before
    // updateUser(), because the reference points into the state which that call replaces.
    if (const auto &before = userOf(m_auth)) {
        if (!user.tenant)
            user.tenant = before->tenant;
        if (!user.extension)
            user.extension = before->extension;
    }
    m_auth.updateUser(std::move(user));
    // A new signed-in user re-enters the application, so the message outlives this page.
    ProviderContainer::current()
        .read(lastingMessageProvider)
        .show(QStringLiteral("Profile photo updated"), LastingMessage::Tone::Success);
}

void ProfileScreenModel::pickAndUploadAvatar()
{
    if (m_uploading)
        return;
    runUpload();
}

QCoro::Task<void> ProfileScreenModel::runUpload()
{
    QPointer<ProfileScreenModel> self(this);
    QList<platform::PickedFile> picked;
    try {
        // Named first: g++ 12 cannot take a braced list inside co_await.
        const QStringList pictures { QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
            QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("webp") };
        picked = co_await Platform::require<platform::FilePicker>().pickFiles(
            QStringLiteral("Choose a profile photo"), pictures, false, SettingsApi::avatarMaxBytes);
    } catch (...) {
        if (self) {
            emit self->message(
                QStringLiteral("Failed to pick image: ") + failureText(std::current_exception()));
        }
        co_return;
    }
    // An empty choice ends quietly, without a message.
    if (!self || picked.isEmpty())
        co_return;
    // The limit given to the picker is checked again before anything is sent; a picture of exactly
    // avatarMaxBytes passes.
    if (picked.constFirst().size > SettingsApi::avatarMaxBytes) {
        emit message(QStringLiteral("Failed to upload photo: The picture is larger than 5 MB"));
        co_return;
    }
    // Raised only once there is a picture to send, so a cancelled or failed choice leaves the flag
    // alone.
    m_uploading = true;
    emit flagsChanged();
    // An own reference keeps the API alive through the upload, even if its provider is reset
    // meanwhile.
    std::shared_ptr<SettingsApi> api = ProviderContainer::current().readShared(settingsApiProvider);
    try {
        const QJsonObject answer
            = co_await api->uploadProfileAvatar(picked.constFirst().name, picked.constFirst().bytes);
        // If the page closed during the upload, the answer is dropped and the signed-in user is
        // not updated from it.
        if (self)
            takeUploadedUser(answer.value(QLatin1String("data")));
    } catch (...) {
        if (self)
            emit self->message(
                QStringLiteral("Failed to upload photo: ") + failureText(std::current_exception()));
    }
    // Reached after success and failure alike, so the flag drops in both cases. The pointer is
    // tested once more because updating the user can close this page.
    if (self) {
        m_uploading = false;
        emit flagsChanged();
    }
}

} // namespace olvex

#include "keychain_secure_storage.h"

#include "keyring_failure_text.h"

#include <session_bus.h>

#include <olvex/platform/next_emission.h>

#include <qt6keychain/keychain.h>

#include <QLoggingCategory>

#include <memory>
#include <utility>

namespace olvex::plugins {

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "olvex.platform.keyring")

struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <class T> std::unique_ptr<T, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<T, JobDeleter> job(new T(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

platform::PluginError failure(const QKeychain::Job &job, KeyringOperation operation)
{
    return platform::PluginError(keyringFailureText(operation, job.error(), job.errorString()).toStdString());
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<void> KeychainSecureStorage::run(QKeychain::Job &job, KeyringOperation operation)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The Secret Service is on the session bus; asked without one, the keyring library would
    // start a bus of its own that outlives us.
    if (!sessionBusAddress()) {
        static bool told = false;
        if (!std::exchange(told, true))
            qCInfo(lcKeyring) << "No session bus: no system keyring, so sessions are not kept";
        throw platform::PluginError(
            keyringFailureText(operation, QKeychain::NoBackendAvailable, QString()).toStdString());
    }
#endif
    // A job may finish inside start(); the flag catches that before we wait for the signal.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished)
        co_await platform::nextEmission(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw failure(job, operation);
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(*job, KeyringOperation::Read);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(*job, KeyringOperation::Write);
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key)
{
    // Deleting an item that is not there is not a failure.
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(*job, KeyringOperation::Delete);
}

} // namespace olvex::plugins

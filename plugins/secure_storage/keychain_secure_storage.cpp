#include "keychain_secure_storage.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>

#include <memory>

namespace olvex::plugins {

namespace {

struct JobDeleter {
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <class T>
std::unique_ptr<T, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<T, JobDeleter> job(new T(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

platform::PluginError failure(const QKeychain::Job &job, const QString &key, const char *operation)
{
    // Error 7 (OtherError) is what qtkeychain reports when no Secret Service answers.
    if (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::OtherError) {
        return platform::PluginError(
            QStringLiteral("Secure storage: no system keychain is available (%1)").arg(job.errorString()).toStdString());
    }
    return platform::PluginError(QStringLiteral("Secure storage: %1 of \"%2\" failed: %3")
                                     .arg(QLatin1String(operation), key, job.errorString())
                                     .toStdString());
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<void> KeychainSecureStorage::run(QKeychain::Job &job, QString key, const char *operation)
{
    // A job may finish inside start(); the flag catches that before we wait for the signal.
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    if (!finished)
        co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw failure(job, key, operation);
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(*job, key, "reading");
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStorage::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(*job, key, "writing");
}

QCoro::Task<void> KeychainSecureStorage::remove(QString key)
{
    // Deleting an item that is not there is not a failure.
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(*job, key, "deleting");
}

} // namespace olvex::plugins

#pragma once

#include <olvex/platform/secure_storage.h>

namespace QKeychain {
class Job;
}

namespace olvex::plugins {

enum class KeyringOperation;

// The system keychain through qtkeychain (Secret Service on Linux, Keychain on macOS).
// The insecure plain-file fallback is off: without a keychain every call fails.
class KeychainSecureStorage : public platform::SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral("Olvex"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QCoro::Task<void> run(QKeychain::Job &job, KeyringOperation operation);

    QString m_service;
};

} // namespace olvex::plugins

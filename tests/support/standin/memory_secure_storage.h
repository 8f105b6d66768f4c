#pragma once

#include <olvex/platform/secure_storage.h>

#include <QHash>

namespace olvex::standin {

// A keychain in memory, for tests of the REST client that are not about the keychain
// (the keychain itself is tested against a real Secret Service).
class MemorySecureStorage : public platform::SecureStorage {
public:
    QHash<QString, QString> items;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = items.constFind(key);
        co_return it == items.cend() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        items.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        items.remove(key);
        co_return;
    }
};

} // namespace olvex::standin

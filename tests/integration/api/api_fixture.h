#pragma once

#include "core/network/api_client.h"
#include "core/storage/secure_storage_service.h"

#include <memory_secure_storage.h>
#include <olvex/test/settle.h>
#include <standin.h>

#include <QTest>

#include <QCoro/QCoroTask>

#include <memory>

namespace olvex::testing {

// A stand-in on a free loopback port and a client against it over a keychain in memory.
struct ApiFixture {
    standin::Standin server;
    standin::MemorySecureStorage keychain;
    std::shared_ptr<SecureStorageService> storage = std::make_shared<SecureStorageService>(keychain);
    std::unique_ptr<ApiClient> client;

    explicit ApiFixture(std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        if (!server.start())
            qFatal("stand-in did not start");
        client = std::make_unique<ApiClient>(storage, ApiClient::Options { server.baseUrl(), timeout });
    }

    // Signs demo user 1 in: its tokens are stored as sign-in would store them.
    standin::Session signIn(qint64 userId = 1)
    {
        const standin::Session session = server.openSession(userId);
        keychain.items.insert("auth_token", session.token);
        keychain.items.insert("refresh_token", session.refreshToken);
        return session;
    }
};

} // namespace olvex::testing

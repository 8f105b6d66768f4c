#pragma once

#include "core/network/api_client.h"
#include "core/storage/secure_storage_service.h"

#include <memory_secure_storage.h>
#include <standin.h>

#include <QEventLoop>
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

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
};

template <class T>
QCoro::Task<void> driveTo(QCoro::Task<T> task, Outcome<T> *outcome, QEventLoop *loop)
{
    try {
        outcome->value = co_await task;
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}

// Runs a request to its end; the failure, if any, is handed back instead of thrown.
// (QCoro::waitFor never returns when the task throws.)
template <class T>
std::pair<std::optional<T>, std::exception_ptr> settle(QCoro::Task<T> task)
{
    QEventLoop loop;
    Outcome<T> outcome;
    QCoro::Task<void> driver = driveTo(std::move(task), &outcome, &loop);
    if (!outcome.done)
        loop.exec();
    return { std::move(outcome.value), outcome.failure };
}

} // namespace olvex::testing

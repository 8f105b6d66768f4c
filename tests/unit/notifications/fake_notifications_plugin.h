#pragma once

#include <olvex/platform/local_notifications.h>

#include <QList>

// The local-notifications plug-in as a test plays it: records what it is asked and lets
// the test start up failing, launch the process from a notification and tap.
class FakeNotificationsPlugin : public olvex::platform::LocalNotifications {
public:
    bool starts = true;
    std::optional<QString> launchedBy;
    int initializeCalls = 0;
    int launchPayloadCalls = 0;
    QList<olvex::platform::NotificationRequest> shown;
    QList<int> cancelled;

    QCoro::Task<bool> initialize() override
    {
        ++initializeCalls;
        co_return starts;
    }
    QCoro::Task<void> show(olvex::platform::NotificationRequest request) override
    {
        shown.append(request);
        co_return;
    }
    QCoro::Task<void> cancel(int id) override
    {
        cancelled.append(id);
        co_return;
    }
    QCoro::Task<void> cancelAll() override { co_return; }
    QCoro::Task<std::optional<QString>> launchPayload() override
    {
        ++launchPayloadCalls;
        co_return launchedBy;
    }
    void tap(const QString &payload) { emit tapped(payload); }
};

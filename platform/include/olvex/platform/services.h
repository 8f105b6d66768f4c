#pragma once

#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace olvex::platform {

class Connectivity : public QObject, public Plugin {
    Q_OBJECT
public:
    static constexpr const char *pluginName = "connectivity";
    virtual bool isOnline() const = 0;
signals:
    void onlineChanged(bool online);
};

// The audio session of the platform (a desktop has one fixed session).
class AudioSession : public Plugin {
public:
    static constexpr const char *pluginName = "audio_session";
    virtual QCoro::Task<void> configureForVoice() = 0;
};

// A SQL database factory (SQLite through QtSql).
class Sqlite : public Plugin {
public:
    static constexpr const char *pluginName = "sqlite";
    virtual bool isAvailable() const = 0;
};

// Push messaging cannot exist on this platform; its implementations fail with PluginError.
class PushMessagingCore : public Plugin {
public:
    static constexpr const char *pluginName = "push_messaging_core";
    virtual QCoro::Task<void> initializeApp() = 0;
};

class PushMessaging : public Plugin {
public:
    static constexpr const char *pluginName = "push_messaging";
    virtual QCoro::Task<QString> getToken() = 0;
    virtual QCoro::Task<void> deleteToken() = 0;
};

// The incoming-call presentation service; none exists on this platform.
class CallPresentation : public Plugin {
public:
    static constexpr const char *pluginName = "call_presentation";
    virtual QCoro::Task<void> endCall(QString id) = 0;
    virtual QCoro::Task<void> setCallConnected(QString id) = 0;
};

} // namespace olvex::platform

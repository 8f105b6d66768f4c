#pragma once

#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace olvex::platform {

// The system's secret store. Never falls back to plain storage: without a
// keychain every call fails with PluginError.
class SecureStorage : public Plugin {
public:
    static constexpr const char *pluginName = "secure_storage";
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace olvex::platform

#pragma once

#include "plugin_registry.h"

#include <QString>
#include <QVariant>

namespace olvex::platform {

// Local key-value preferences (small, local values only).
class Preferences : public Plugin {
public:
    static constexpr const char *pluginName = "preferences";
    virtual QVariant value(const QString &key) const = 0; // invalid QVariant when absent
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

} // namespace olvex::platform

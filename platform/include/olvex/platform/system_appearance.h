#pragma once

#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace olvex::platform {

// The desktop's light or dark preference.
class SystemAppearance : public QObject, public Plugin {
    Q_OBJECT
public:
    static constexpr const char *pluginName = "system_appearance";
    // Whether the desktop prefers dark; none when it has no preference or does not answer in
    // time. Start-up waits for it before the first frame, so it completes within a short bound.
    // The first call also starts watching for changes.
    virtual QCoro::Task<std::optional<bool>> prefersDark() = 0;
signals:
    void prefersDarkChanged(bool dark);
};

} // namespace olvex::platform

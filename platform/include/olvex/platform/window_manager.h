#pragma once

#include "plugin_registry.h"

#include <QCoro/QCoroTask>
#include <QSizeF>

namespace olvex::platform {

// The main window as the application logic sees it. Sizes are logical pixels.
class WindowManager : public Plugin {
public:
    static constexpr const char *pluginName = "window_manager";
    virtual QCoro::Task<void> ensureInitialized() = 0;
    virtual QCoro::Task<void> waitUntilReadyToShow() = 0; // completes once the main window exists
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool on) = 0;
    virtual bool isMaximized() const = 0;
    virtual void unmaximize() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void setSize(QSizeF size) = 0;
    virtual void center() = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    // Draws the user to the window (the desktop's urgency hint) until it is next activated;
    // nothing when it is in front already.
    virtual void requestAttention() = 0;
};

} // namespace olvex::platform

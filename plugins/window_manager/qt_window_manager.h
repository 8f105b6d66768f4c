#pragma once

#include <olvex/platform/window_manager.h>

#include <QPointer>
#include <QWindow>

#include <functional>
#include <vector>

namespace olvex::plugins {

// The window manager over Qt's window API. The host hands it the main window once the
// engine has created it.
class QtWindowManager : public QObject, public platform::WindowManager {
    Q_OBJECT
public:
    void setWindow(QWindow *window);
    QWindow *window() const { return m_window; }

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow() override;
    bool isFullScreen() const override;
    void setFullScreen(bool on) override;
    bool isMaximized() const override;
    void unmaximize() override;
    bool isMinimized() const override;
    void restore() override;
    void setSize(QSizeF size) override;
    void center() override;
    void setMinimumSize(QSizeF size) override;
    void show() override;
    void focus() override;
    void requestAttention() override;

signals:
    void windowReady();

private:
    QWindow &requireWindow() const;
    QPointer<QWindow> m_window;
};

} // namespace olvex::plugins

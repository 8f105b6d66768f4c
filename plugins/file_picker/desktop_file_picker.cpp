/*
 * Asks the desktop portal for files first, falls back to Qt Quick's dialog when that yields no
 * answer, then reads the chosen URLs into memory.
 */
#include "desktop_file_picker.h"
#include "local_file_reader.h"
#include "portal_file_chooser.h"

namespace olvex::plugins {

DesktopFilePicker::DesktopFilePicker(WindowSource mainWindow, std::optional<QDBusConnection> bus,
    std::chrono::milliseconds portalAnswerTimeout)
    : m_mainWindow(std::move(mainWindow))
    , m_bus(std::move(bus))
    , m_portalAnswerTimeout(portalAnswerTimeout)
{
}

QCoro::Task<QList<platform::PickedFile>> DesktopFilePicker::pickFiles(
    QString title, QStringList extensions, bool multiple, qint64 maxBytes)
{
    const FileDialogRequest request { title, extensions, multiple, m_mainWindow() };
    const QDBusConnection bus = co_await m_bus.get();
    std::optional<QList<QUrl>> urls = co_await choosePortalFiles(bus, request, m_portalAnswerTimeout);
    // No value means the portal could not ask. An empty list means the user cancelled, and must
    // not open a second dialog.
    if (!urls)
        urls = co_await m_fallback.choose(request);
    co_return co_await readLocalFiles(*urls, maxBytes);
}

} // namespace olvex::plugins

/*
 * Writes text to the application's clipboard through Qt; needs a running QGuiApplication.
 */
#include "gui_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace olvex::plugins {

void GuiClipboard::setText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace olvex::plugins

/*
 * Declares the clipboard service, which here only takes plain text.
 */
#pragma once

#include <olvex/platform/files.h>

namespace olvex::plugins {

class GuiClipboard : public platform::Clipboard {
public:
    void setText(const QString &text) override;
};

} // namespace olvex::plugins

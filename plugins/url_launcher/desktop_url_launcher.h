#pragma once

#include <olvex/platform/files.h>

namespace olvex::plugins {

// Opens links with the desktop's handlers. Only web pages, mail and phone links are launched:
// URLs come from server and user text, and a file:// or custom-scheme link could start a
// local program.
class DesktopUrlLauncher : public platform::UrlLauncher {
public:
    bool canLaunch(const QUrl &url) const override;
    bool launch(const QUrl &url) override;
};

} // namespace olvex::plugins

#pragma once

#include <olvex/platform/files.h>

namespace olvex::plugins {

// The user's standard per-application cache folder, made on first request.
class StandardAppDirectories : public platform::AppDirectories {
public:
    QString cacheDir() const override;
};

} // namespace olvex::plugins

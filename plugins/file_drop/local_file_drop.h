#pragma once

#include <olvex/platform/files.h>

namespace olvex::plugins {

// Dropped items arrive as URLs from the view's drop area; this reads the local files among them.
class LocalFileDrop : public platform::FileDrop {
    Q_OBJECT
public:
    QCoro::Task<QList<platform::PickedFile>> read(QList<QUrl> urls, qint64 maxBytes) override;
};

} // namespace olvex::plugins

#pragma once

#include <olvex/platform/files.h>

namespace olvex::plugins {

// Reads local files the user chose (picked or dropped), in order, skipping what is not a
// readable local file. Reads in slices and yields between them, so a large attachment does
// not stall the UI thread.
QCoro::Task<QList<platform::PickedFile>> readLocalFiles(QList<QUrl> urls, qint64 maxBytes);

} // namespace olvex::plugins

/*
 * Passes dropped URLs and the size limit on to the shared local file reader.
 */
#include "local_file_drop.h"
#include "local_file_reader.h"

namespace olvex::plugins {

QCoro::Task<QList<platform::PickedFile>> LocalFileDrop::read(QList<QUrl> urls, qint64 maxBytes)
{
    co_return co_await readLocalFiles(std::move(urls), maxBytes);
}

} // namespace olvex::plugins

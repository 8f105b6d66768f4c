/*
 * Reads local URLs into memory, one file after another. A file is read slice by slice, with a turn
 * of the event loop after each. One that cannot be read is logged and left out, so the result can
 * be shorter than the input.
 */
#include "local_file_reader.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <optional>

namespace olvex::plugins {

namespace {

Q_LOGGING_CATEGORY(lcFiles, "olvex.platform.files")

constexpr qint64 sliceBytes = 256 * 1024;

QCoro::Task<std::optional<platform::PickedFile>> readOne(QString path, qint64 maxBytes)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        qCWarning(lcFiles) << "Skipping unreadable file" << path;
        co_return std::nullopt;
    }
    platform::PickedFile picked { info.fileName(), {}, file.size() };
    // A file of exactly maxBytes is still read. A larger one keeps its name and size but no bytes,
    // which tells it apart from an unreadable one.
    if (picked.size > maxBytes)
        co_return picked;
    picked.bytes.reserve(picked.size);
    while (!file.atEnd()) {
        const QByteArray slice = file.read(sliceBytes);
        if (slice.isEmpty() && file.error() != QFileDevice::NoError) {
            qCWarning(lcFiles) << "Skipping file that failed to read" << path << file.errorString();
            co_return std::nullopt;
        }
        picked.bytes += slice;
        if (picked.bytes.size() > maxBytes) // grew while being read
            co_return platform::PickedFile { picked.name, {}, picked.bytes.size() };
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    // The file may have changed since it was opened, so the size follows the bytes really read.
    picked.size = picked.bytes.size();
    co_return picked;
}

} // namespace

QCoro::Task<QList<platform::PickedFile>> readLocalFiles(QList<QUrl> urls, qint64 maxBytes)
{
    QList<platform::PickedFile> files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile()) {
            qCWarning(lcFiles) << "Skipping a dropped item that is not a local file" << url.scheme();
            continue;
        }
        if (auto file = co_await readOne(url.toLocalFile(), maxBytes))
            files.append(std::move(*file));
    }
    co_return files;
}

} // namespace olvex::plugins

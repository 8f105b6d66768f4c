#include "media_picker_service.h"

#include "core/platform/platform.h"

#include <olvex/platform/files.h>

namespace olvex {

const Provider<MediaPickerService> mediaPickerServiceProvider { QStringLiteral("mediaPickerServiceProvider"),
    [](ProviderContainer &) { return makeProvided<MediaPickerService>(); } };

namespace {

const QStringList imageExtensions { QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
    QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("heic"), QStringLiteral("heif") };

QList<AppFile> toAppFiles(const QList<platform::PickedFile> &picked)
{
    QList<AppFile> files;
    for (const platform::PickedFile &f :
        picked.first(std::min<qsizetype>(picked.size(), MediaPickerService::maxFiles)))
        files.append(AppFile(f.bytes, f.name, f.size));
    return files;
}

} // namespace

QStringList MediaPickerService::allowedExtensions()
{
    return imageExtensions
        + QStringList { QStringLiteral("mp4"), QStringLiteral("3gp"), QStringLiteral("mp3"),
              QStringLiteral("amr") };
}

QCoro::Task<std::optional<QList<AppFile>>> MediaPickerService::pickMedia()
{
    return pick(QStringLiteral("Choose media"), allowedExtensions());
}

QCoro::Task<std::optional<QList<AppFile>>> MediaPickerService::pickImages()
{
    return pick(QStringLiteral("Choose images"), imageExtensions);
}

QCoro::Task<std::optional<QList<AppFile>>> MediaPickerService::pick(QString title, QStringList extensions)
{
    try {
        // Files over the size limit come unread, so validation still rejects them.
        const QList<platform::PickedFile> picked
            = co_await Platform::require<platform::FilePicker>().pickFiles(
                title, extensions, true, maxFileSize);
        if (picked.isEmpty())
            co_return std::nullopt;
        co_return toAppFiles(picked);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<AppFile>> MediaPickerService::readDropped(QList<QUrl> urls)
{
    urls = urls.first(std::min<qsizetype>(urls.size(), maxFiles));
    try {
        co_return toAppFiles(co_await Platform::require<platform::FileDrop>().read(urls, maxFileSize));
    } catch (...) {
        co_return {};
    }
}

QCoro::Task<MediaValidationResult> MediaPickerService::validateFile(AppFile file)
{
    try {
        const qint64 size = co_await file.getSize();
        if (size > maxFileSize) {
            co_return MediaValidationResult { false,
                QStringLiteral("File too large (%1 MB). Maximum is 10 MB.")
                    .arg(double(size) / 1048576.0, 0, 'f', 1) };
        }
        const QString extension = file.extension();
        if (allowedExtensions().contains(extension))
            co_return MediaValidationResult { true, std::nullopt };
        co_return MediaValidationResult { false,
            QStringLiteral("File type .%1 is not supported for MMS.").arg(extension) };
    } catch (const std::exception &e) {
        co_return MediaValidationResult { false,
            QStringLiteral("Failed to validate file: %1").arg(QString::fromUtf8(e.what())) };
    }
}

} // namespace olvex

#pragma once

#include "core/state/provider_container.h"
#include "core/utils/app_file.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvex {

struct MediaValidationResult {
    Q_GADGET
    Q_PROPERTY(bool isValid MEMBER isValid)
    Q_PROPERTY(QString errorMessage READ errorText)
public:
    bool isValid = false;
    std::optional<QString> errorMessage;
    QString errorText() const { return errorMessage.value_or(QString()); }
    bool operator==(const MediaValidationResult &) const = default;
};

// Chooses files to send as MMS attachments and decides whether a file may be sent. Holds no state.
class MediaPickerService {
public:
    static constexpr qint64 maxFileSize = 10 * 1024 * 1024;
    static constexpr int maxFiles = 10;

    static QStringList allowedExtensions();

    // None when cancelled or when the dialog fails; at most the first 10 files.
    QCoro::Task<std::optional<QList<AppFile>>> pickMedia();
    QCoro::Task<std::optional<QList<AppFile>>> pickImages();
    // Dropped files: only the first 10 are read at all.
    QCoro::Task<QList<AppFile>> readDropped(QList<QUrl> urls);
    QCoro::Task<MediaValidationResult> validateFile(AppFile file);

private:
    QCoro::Task<std::optional<QList<AppFile>>> pick(QString title, QStringList extensions);
};

extern const Provider<MediaPickerService> mediaPickerServiceProvider;

} // namespace olvex

Q_DECLARE_METATYPE(olvex::MediaValidationResult)

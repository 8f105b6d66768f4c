#pragma once

#include "features/messaging/domain/entities/timeline_message.h"

#include "core/utils/app_file.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// The messages of one conversation (oldest first), paging and sending flags, and the
// attachments that go with the next message.
struct TimelineState {
    Q_GADGET
    Q_PROPERTY(bool isLoading MEMBER isLoading)
    Q_PROPERTY(bool isLoadingMore MEMBER isLoadingMore)
    Q_PROPERTY(bool isSending MEMBER isSending)
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(QList<olvex::AppFile> pendingAttachments MEMBER pendingAttachments)
    Q_PROPERTY(QString restoredDraft MEMBER restoredDraft)
    Q_PROPERTY(QString sendError READ sendErrorText)
    Q_PROPERTY(int messageCount READ messageCount)

public:
    QList<TimelineMessage> messages;
    bool isLoading = false;
    bool isLoadingMore = false;
    bool isSending = false;
    bool hasMore = false;
    std::optional<QString> nextCursor;
    // A failed load (or read mark, or older page), in its text form.
    std::optional<QString> error;
    // Why the last send failed, in words for the user; apart from `error`, which the body shows.
    std::optional<QString> sendError;
    QList<AppFile> pendingAttachments;
    // The text of the last send that failed, for the composer to put back.
    QString restoredDraft;

    QString errorText() const { return error.value_or(QString()); }
    QString sendErrorText() const { return sendError.value_or(QString()); }
    int messageCount() const { return int(messages.size()); }
    bool operator==(const TimelineState &) const = default;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::TimelineState)

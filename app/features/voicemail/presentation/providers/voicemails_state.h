#pragma once

#include "features/voicemail/domain/voicemail.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// The app-wide voicemail list: the loaded pages of the current filter and their paging.
struct VoicemailsState {
    Q_GADGET
    Q_PROPERTY(bool isLoading MEMBER isLoading)
    Q_PROPERTY(bool isLoadingMore MEMBER isLoadingMore)
    Q_PROPERTY(bool loadMoreFailed MEMBER loadMoreFailed)
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(qint64 unreadCount MEMBER unreadCount)
    Q_PROPERTY(olvex::voicemail_filter::VoicemailFilter filter MEMBER filter)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(bool isEmpty READ isEmpty)

public:
    QList<Voicemail> voicemails;
    bool isLoading = false;
    bool isLoadingMore = false;
    // The last next-page request failed: paging waits for an explicit retry.
    bool loadMoreFailed = false;
    bool hasMore = true;
    qint64 currentPage = 1;
    qint64 unreadCount = 0;
    VoicemailFilter filter = VoicemailFilter::All;
    std::optional<QString> error;

    QString errorText() const { return error.value_or(QString()); }
    bool isEmpty() const { return voicemails.isEmpty(); }
    bool operator==(const VoicemailsState &) const = default;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::VoicemailsState)

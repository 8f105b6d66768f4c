#pragma once

#include "features/calls/domain/call_record.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace olvex {

// The loaded pages of the call history that every history view shares.
struct RecentCallsState {
    Q_GADGET
    Q_PROPERTY(QList<olvex::CallRecord> calls MEMBER calls)
    Q_PROPERTY(bool isLoading MEMBER isLoading)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(bool hasMore MEMBER hasMore)
    Q_PROPERTY(qint64 currentPage MEMBER currentPage)
    Q_PROPERTY(qint64 total MEMBER total)

public:
    QList<CallRecord> calls;
    bool isLoading = false;
    std::optional<QString> error;
    bool hasMore = true;
    qint64 currentPage = 1;
    qint64 total = 0;

    QString errorText() const { return error.value_or(QString()); }
    bool operator==(const RecentCallsState &) const = default;
};

} // namespace olvex

Q_DECLARE_METATYPE(olvex::RecentCallsState)

#pragma once

#include "call_record.h"

#include <QList>

namespace olvex {

// One fetched page of the call history.
struct PaginatedCallsResponse {
    QList<CallRecord> data;
    bool hasMore = false;
    qint64 currentPage = 1;
    qint64 total = 0;

    // Reads an answer body; one bad record fails the whole page (json::JsonError).
    static PaginatedCallsResponse fromJson(const QJsonValue &body, qint64 requestedPage);
};

} // namespace olvex

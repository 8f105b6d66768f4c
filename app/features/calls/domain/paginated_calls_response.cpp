/*
 * Turns an answer body into a page of call records, filling in paging values the service left out
 * from the request and the number of records received.
 */
#include "paginated_calls_response.h"

#include "core/json/json_reader.h"

namespace olvex {

namespace {
constexpr qsizetype fullPage = 50;
}

PaginatedCallsResponse PaginatedCallsResponse::fromJson(const QJsonValue &body, qint64 requestedPage)
{
    using namespace json;
    const QJsonObject root = asObject(body, QStringLiteral("body"));
    PaginatedCallsResponse page;
    page.data = optionalList(root, QStringLiteral("data"),
        [](const QJsonValue &v) { return CallRecord::fromJson(asObject(v, QStringLiteral("data[]"))); });
    const auto meta = optionalObject(root, QStringLiteral("meta")).value_or(QJsonObject());
    // Without has_more, a page of 50 records is taken to have a successor and one of 49 to be the
    // last.
    page.hasMore = optionalBool(meta, QStringLiteral("has_more")).value_or(page.data.size() >= fullPage);
    page.currentPage = optionalInt(meta, QStringLiteral("current_page")).value_or(requestedPage);
    page.total = optionalInt(meta, QStringLiteral("total")).value_or(0);
    return page;
}

} // namespace olvex

/*
 * Looks up the standard text for a SIP status code in a fixed table. A code without an entry gives
 * no value rather than an empty text, so each caller picks its own fallback: SipCall::reject()
 * turns 486 into "Busy Here", but uses "Rejected" for 499, which the table does not have.
 */
#include "olvex/sipua/reason_phrase.h"

#include <QHash>

namespace olvex::sipua {

std::optional<QString> reasonPhrase(int statusCode)
{
    // Built once, on the first call, and constant afterwards, so calls share it without locking.
    // Keep each code unique when adding entries: of two with the same key, one would silently be
    // lost.
    static const QHash<int, QString> phrases {
        { 100, "Trying" },
        { 180, "Ringing" },
        { 181, "Call Is Being Forwarded" },
        { 182, "Queued" },
        { 183, "Session Progress" },
        { 200, "OK" },
        { 300, "Multiple Choices" },
        { 301, "Moved Permanently" },
        { 302, "Moved Temporarily" },
        { 305, "Use Proxy" },
        { 380, "Alternative Service" },
        { 400, "Bad Request" },
        { 401, "Unauthorized" },
        { 402, "Payment Required" },
        { 403, "Forbidden" },
        { 404, "Not Found" },
        { 405, "Method Not Allowed" },
        { 406, "Not Acceptable" },
        { 407, "Proxy Authentication Required" },
        { 408, "Request Timeout" },
        { 410, "Gone" },
        { 413, "Request Entity Too Large" },
        { 414, "Request-URI Too Long" },
        { 415, "Unsupported Media Type" },
        { 416, "Unsupported URI Scheme" },
        { 420, "Bad Extension" },
        { 421, "Extension Required" },
        { 423, "Interval Too Brief" },
        { 480, "Temporarily Unavailable" },
        { 481, "Call/Transaction Does Not Exist" },
        { 482, "Loop Detected" },
        { 483, "Too Many Hops" },
        { 484, "Address Incomplete" },
        { 485, "Ambiguous" },
        { 486, "Busy Here" },
        { 487, "Request Terminated" },
        { 488, "Not Acceptable Here" },
        { 491, "Request Pending" },
        { 493, "Undecipherable" },
        { 500, "Server Internal Error" },
        { 501, "Not Implemented" },
        { 502, "Bad Gateway" },
        { 503, "Service Unavailable" },
        { 504, "Server Time-out" },
        { 505, "Version Not Supported" },
        { 513, "Message Too Large" },
        { 600, "Busy Everywhere" },
        { 603, "Decline" },
        { 604, "Does Not Exist Anywhere" },
        { 606, "Not Acceptable" },
    };
    // The iterator tells a missing code apart from a listed one; value() would turn the missing
    // one into an empty text.
    const auto it = phrases.constFind(statusCode);
    if (it == phrases.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace olvex::sipua

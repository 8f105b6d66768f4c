/*
 * Two signal handlers watch the declared and the buffered size of a reply, and both end in the
 * same step, which raises a flag and aborts.
 */
#include "reply_size_limit.h"

#include <QNetworkReply>

namespace olvex {

ReplySizeLimit::ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes)
    : m_maxBytes(maxBytes)
{
    // The handlers share the flag's ownership, since they live as long as the reply and may
    // outlast this object.
    const auto stop = [reply, exceeded = m_exceeded] {
        *exceeded = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, stop] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > maxBytes)
            stop();
    });
    // What is buffered, after any decompression: the bytes that would end up in memory.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, stop] {
        if (reply->bytesAvailable() > maxBytes)
            stop();
    });
}

QString ReplySizeLimit::failureText() const
{
    // Whole megabytes, rounded down: 1500000 bytes read as 1.
    return QStringLiteral("The server sent more than %1 MB in one answer, so it was not loaded.")
        .arg(m_maxBytes / (1024 * 1024));
}

} // namespace olvex

#pragma once

#include <QString>

#include <memory>

class QNetworkReply;

namespace olvex {

// Aborts a reply as soon as it shows to be larger than `maxBytes`: when its Content-Length says
// so, or once more than that has arrived. So a server that sends without end costs no more
// memory than the limit.
class ReplySizeLimit {
public:
    ReplySizeLimit(QNetworkReply *reply, qint64 maxBytes);

    // Whether the reply was aborted for its size.
    bool exceeded() const { return *m_exceeded; }
    qint64 maxBytes() const { return m_maxBytes; }
    // The failure as the user reads it.
    QString failureText() const;

private:
    qint64 m_maxBytes;
    std::shared_ptr<bool> m_exceeded = std::make_shared<bool>(false);
};

} // namespace olvex

#pragma once

#include "core/state/provider_container.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace olvex {

// The one loader of remote pictures (contact photos, avatars, message images). Only https
// addresses are fetched (http only from a loopback host, for local test servers); the bearer
// token goes only to the REST API's own origin and never follows a redirect to another one.
// Pictures are kept in memory and, when asked, on disk under the hash of their address.
class RemotePictureLoader : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString apiBaseUrl;
        // Hands out the current access token, if any.
        std::function<QCoro::Task<std::optional<QString>>()> token;
        // Where the disk cache lives; empty: no disk cache.
        QString cacheDir;
        qint64 memoryBytes = 32 * 1024 * 1024;
    };

    explicit RemotePictureLoader(Options options, QObject *parent = nullptr);

    // The address as it will be fetched, or nothing when it may not be fetched at all.
    static std::optional<QUrl> acceptedUrl(const QString &address);
    // Whether a request to `url` carries the bearer token.
    bool isApiOrigin(const QUrl &url) const;

    // The picture when it is in memory (a null image otherwise).
    QImage cached(const QUrl &url) const;
    // Starts loading unless it is cached or under way; `loaded` or `failed` tells the end.
    void load(const QUrl &url, bool diskCache = false);

    QString diskPath(const QUrl &url) const;

signals:
    void loaded(const QUrl &url);
    void failed(const QUrl &url);

private:
    QCoro::Task<void> fetch(QUrl url, bool diskCache);
    void keep(const QUrl &url, const QImage &image);

    Options m_options;
    QNetworkAccessManager m_manager;
    QCache<QUrl, QImage> m_memory;
    QSet<QUrl> m_pending;
};

extern const Provider<RemotePictureLoader> remotePictureLoaderProvider;

} // namespace olvex

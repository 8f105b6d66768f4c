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
// Pictures are decoded off the UI thread at no more than display size, kept in memory and,
// when asked, on disk (in a folder only the user may read) under the hash of their address.
class RemotePictureLoader : public QObject {
    Q_OBJECT
public:
    // A larger download is given up as soon as that shows.
    static constexpr qint64 maxPictureBytes = 20 * 1024 * 1024;
    // The longest side a picture is decoded at: a phone photo is far larger than any view.
    static constexpr int maxSide = 2048;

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
    // Forgets every picture, in memory and on disk (at sign-out); a download under way then
    // still reaches its view but is kept nowhere.
    QCoro::Task<void> clear();

    QString diskPath(const QUrl &url) const;

signals:
    void loaded(const QUrl &url, const QImage &image);
    void failed(const QUrl &url);

private:
    QCoro::Task<void> fetch(QUrl url, bool diskCache);
    // The bytes, or none when the download failed or was too large.
    QCoro::Task<QByteArray> download(QUrl url);
    void keep(const QUrl &url, const QImage &image);

    Options m_options;
    QNetworkAccessManager m_manager;
    QCache<QUrl, QImage> m_memory;
    QSet<QUrl> m_pending;
    // Counts the clears, so that a download that began before one keeps nothing.
    quint64 m_generation = 0;
};

extern const Provider<RemotePictureLoader> remotePictureLoaderProvider;

} // namespace olvex

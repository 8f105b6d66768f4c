#include "remote_picture_loader.h"

#include "core/network/api_client.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage_service.h"

#include <olvex/platform/files.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>

#include <QCoro/QCoroNetworkReply>

namespace olvex {

namespace {

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

} // namespace

const Provider<RemotePictureLoader> remotePictureLoaderProvider { QStringLiteral("remotePictureLoaderProvider"),
    [](ProviderContainer &c) {
        auto storage = c.readShared(secureStorageServiceProvider);
        const auto *directories = Platform::get<platform::AppDirectories>();
        RemotePictureLoader::Options options {
            .apiBaseUrl = c.read(apiClientProvider).options().baseUrl,
            .token = [storage]() { return storage->getToken(); },
            .cacheDir = directories ? directories->cacheDir() + QStringLiteral("/pictures") : QString(),
        };
        return makeProvided<RemotePictureLoader>(std::move(options));
    } };

RemotePictureLoader::RemotePictureLoader(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_memory(m_options.memoryBytes)
{
}

std::optional<QUrl> RemotePictureLoader::acceptedUrl(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == u"https" || (url.scheme() == u"http" && isLoopback(url)))
        return url;
    return std::nullopt;
}

bool RemotePictureLoader::isApiOrigin(const QUrl &url) const
{
    return !m_options.apiBaseUrl.isEmpty() && sameOrigin(url, QUrl(m_options.apiBaseUrl));
}

QImage RemotePictureLoader::cached(const QUrl &url) const
{
    const QImage *image = m_memory.object(url);
    return image ? *image : QImage();
}

QString RemotePictureLoader::diskPath(const QUrl &url) const
{
    if (m_options.cacheDir.isEmpty())
        return {};
    const QByteArray hash = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return m_options.cacheDir + QLatin1Char('/') + QString::fromLatin1(hash);
}

void RemotePictureLoader::keep(const QUrl &url, const QImage &image)
{
    m_memory.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

void RemotePictureLoader::load(const QUrl &url, bool diskCache)
{
    if (m_memory.contains(url) || m_pending.contains(url))
        return;
    m_pending.insert(url);
    fetch(url, diskCache);
}

QCoro::Task<void> RemotePictureLoader::fetch(QUrl url, bool diskCache)
{
    QPointer<RemotePictureLoader> self(this);
    const QString path = diskCache ? diskPath(url) : QString();
    QImage image;
    if (!path.isEmpty())
        image.load(path);
    if (image.isNull()) {
        QNetworkRequest request(url);
        const bool withToken = isApiOrigin(url);
        if (withToken) {
            const std::optional<QString> token = co_await m_options.token();
            if (!self)
                co_return;
            if (token)
                request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
        }
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(m_manager.get(request),
            [](QNetworkReply *r) { r->deleteLater(); });
        QNetworkReply *raw = reply.get();
        // A redirect is followed only to an address we would fetch anyway, and never to
        // another origin while the request carries the token.
        connect(raw, &QNetworkReply::redirected, raw, [raw, url, withToken](const QUrl &next) {
            const QUrl target = url.resolved(next);
            if (acceptedUrl(target.toString()) && (!withToken || sameOrigin(target, url)))
                emit raw->redirectAllowed();
            else
                raw->abort();
        });
        co_await qCoro(raw).waitForFinished();
        if (!self)
            co_return;
        if (raw->error() == QNetworkReply::NoError) {
            const QByteArray bytes = raw->readAll();
            image.loadFromData(bytes);
            if (!image.isNull() && !path.isEmpty() && QDir().mkpath(m_options.cacheDir)) {
                QSaveFile file(path);
                if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
                    file.commit();
            }
        }
    }
    m_pending.remove(url);
    if (image.isNull()) {
        emit failed(url);
        co_return;
    }
    keep(url, image);
    emit loaded(url);
}

} // namespace olvex

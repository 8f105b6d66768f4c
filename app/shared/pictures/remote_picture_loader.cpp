#include "remote_picture_loader.h"

#include "core/network/api_client.h"
#include "core/network/origin.h"
#include "core/network/plain_text_rule.h"
#include "core/network/reply_size_limit.h"
#include "core/platform/platform.h"
#include "core/storage/secure_storage_service.h"

#include <olvex/platform/files.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

namespace olvex {

namespace {

// At most maxSide on the longer side, turned upright as the camera recorded it.
QImage decodeAtDisplaySize(QIODevice *device)
{
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int side = RemotePictureLoader::maxSide;
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio));
    return reader.read();
}

QImage decodeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? decodeAtDisplaySize(&file) : QImage();
}

// The pictures of the user's messages: nobody else on the machine may look into the folder,
// also when an earlier run left it open.
bool makePrivateFolder(const QString &folder)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QDir().mkpath(QFileInfo(folder).path()))
        return false;
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder, ownerOnly))
        return false;
    return QFile::setPermissions(folder, ownerOnly);
}

// Decodes the downloaded bytes and, when they are a picture and `path` is set, keeps them on disk.
QImage decodeAndStore(const QByteArray &bytes, const QString &folder, const QString &path)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image = decodeAtDisplaySize(&buffer);
    if (!image.isNull() && !path.isEmpty() && makePrivateFolder(folder)) {
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
            file.commit();
    }
    return image;
}

} // namespace

const Provider<RemotePictureLoader> remotePictureLoaderProvider { QStringLiteral(
                                                                      "remotePictureLoaderProvider"),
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
    if (url.scheme() == u"https" || (url.scheme() == u"http" && isLoopbackHost(url.host())))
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

QCoro::Task<void> RemotePictureLoader::clear()
{
    ++m_generation;
    m_memory.clear();
    if (m_options.cacheDir.isEmpty())
        co_return;
    // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
    QFuture<bool> removing
        = QtConcurrent::run([folder = m_options.cacheDir] { return QDir(folder).removeRecursively(); });
    co_await removing;
}

QCoro::Task<QByteArray> RemotePictureLoader::download(QUrl url)
{
    QPointer<RemotePictureLoader> self(this);
    QNetworkRequest request(url);
    const bool withToken = isApiOrigin(url);
    if (withToken) {
        const std::optional<QString> token = co_await m_options.token();
        if (!self)
            co_return QByteArray();
        if (token)
            request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    }
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
        m_manager.get(request), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *raw = reply.get();
    const ReplySizeLimit limit(raw, maxPictureBytes);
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
    if (!self || raw->error() != QNetworkReply::NoError)
        co_return QByteArray();
    co_return raw->readAll();
}

QCoro::Task<void> RemotePictureLoader::fetch(QUrl url, bool diskCache)
{
    QPointer<RemotePictureLoader> self(this);
    const quint64 generation = m_generation;
    const QString path = diskCache ? diskPath(url) : QString();
    QImage image;
    if (!path.isEmpty()) {
        QFuture<QImage> reading = QtConcurrent::run(decodeFile, path);
        image = co_await reading;
        if (!self)
            co_return;
    }
    if (image.isNull()) {
        const QByteArray bytes = co_await download(url);
        if (!self)
            co_return;
        if (!bytes.isEmpty()) {
            QFuture<QImage> decoding = QtConcurrent::run(decodeAndStore, bytes, m_options.cacheDir, path);
            image = co_await decoding;
            if (!self)
                co_return;
        }
    }
    m_pending.remove(url);
    if (image.isNull()) {
        emit failed(url);
        co_return;
    }
    if (generation == m_generation) {
        keep(url, image);
    } else if (!path.isEmpty()) {
        // Cleared while it was under way: the file it may have written goes too.
        QFuture<bool> removing = QtConcurrent::run([path] { return QFile::remove(path); });
        co_await removing;
        if (!self)
            co_return;
    }
    emit loaded(url, image);
}

} // namespace olvex

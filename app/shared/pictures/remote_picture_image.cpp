#include "remote_picture_image.h"

#include "remote_picture_loader.h"

#include <QPainter>
#include <QPainterPath>

namespace olvex {

RemotePictureImage::RemotePictureImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &RemotePictureImage::circularChanged, this, [this] { update(); });
}

void RemotePictureImage::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void RemotePictureImage::show(const QImage &image)
{
    m_image = image;
    setStatus(image.isNull() ? Status::Error : Status::Ready);
    update();
}

void RemotePictureImage::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    disconnect(m_loaded);
    disconnect(m_failed);
    m_image = QImage();
    update();
    if (source.isEmpty()) {
        setStatus(Status::Null);
        return;
    }
    const std::optional<QUrl> url = RemotePictureLoader::acceptedUrl(source);
    if (!url) {
        setStatus(Status::Error);
        return;
    }
    m_url = *url;
    auto &loader = ProviderContainer::current().read(remotePictureLoaderProvider);
    const QImage cached = loader.cached(m_url);
    if (!cached.isNull()) {
        show(cached);
        return;
    }
    setStatus(Status::Loading);
    m_loaded
        = connect(&loader, &RemotePictureLoader::loaded, this, [this](const QUrl &done, const QImage &image) {
              if (done == m_url)
                  show(image);
          });
    m_failed = connect(&loader, &RemotePictureLoader::failed, this, [this](const QUrl &done) {
        if (done == m_url)
            show(QImage());
    });
    loader.load(m_url, m_diskCache);
}

void RemotePictureImage::paint(QPainter *painter)
{
    if (m_image.isNull())
        return;
    const QRectF target = boundingRect();
    const QSizeF scaled = QSizeF(m_image.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF source((scaled.width() - target.width()) / 2 * m_image.width() / scaled.width(),
        (scaled.height() - target.height()) / 2 * m_image.height() / scaled.height(),
        target.width() * m_image.width() / scaled.width(),
        target.height() * m_image.height() / scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_circular) {
        QPainterPath circle;
        circle.addEllipse(target);
        painter->setClipPath(circle);
    }
    painter->drawImage(target, m_image, source);
}

} // namespace olvex

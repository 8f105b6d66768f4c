#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace olvex {

// Paints one remote picture, scaled to cover the item and cut to a circle when asked.
// `status` tells the view when to show its fallback instead.
class RemotePictureImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool circular MEMBER m_circular NOTIFY circularChanged)
    Q_PROPERTY(bool diskCache MEMBER m_diskCache)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum class Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit RemotePictureImage(QQuickItem *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    Status status() const { return m_status; }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void circularChanged();
    void statusChanged();

private:
    void setStatus(Status status);
    void show(const QImage &image);

    QString m_source;
    QUrl m_url;
    QImage m_image;
    bool m_circular = true;
    bool m_diskCache = false;
    Status m_status = Status::Null;
    QMetaObject::Connection m_loaded;
    QMetaObject::Connection m_failed;
};

} // namespace olvex

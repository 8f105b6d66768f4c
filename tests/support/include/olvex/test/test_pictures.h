#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace olvex::testing {

// A photo as a phone camera takes it: 4032x3024 JPEG, about 49 MB once decoded at full size.
inline QByteArray phonePhoto()
{
    QImage image(4032, 3024, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 255 / image.width(), y * 255 / image.height(), 128);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

} // namespace olvex::testing

/*
 * Converts an image to bytes and back: width and height as two 32-bit numbers, then the raw pixel
 * rows. Numbers and pixels are in the machine's own byte order, so both sides must share it.
 */
#include "ui/rendered_image.h"

#include <cstring>

namespace tmv14 {
namespace {

struct Header {
    quint32 width;
    quint32 height;
};
constexpr QImage::Format PixelFormat = QImage::Format_ARGB32_Premultiplied;
constexpr qsizetype BytesPerPixel = 4;  // rows of 32-bit pixels need no padding

}  // namespace

QString RenderingFileName(const QString& name, int ratio, const QString& suffix) {
    const QString scale = ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio);
    return name + scale + u'.' + suffix;
}

// A null image yields just the header with both sides 0, which RenderedImageFromBytes turns back
// into a null image.
QByteArray RenderedImageBytes(const QImage& image) {
    const QImage pixels = image.convertToFormat(PixelFormat);
    const Header header{static_cast<quint32>(pixels.width()),
                        static_cast<quint32>(pixels.height())};
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    return bytes.append(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
}

QImage RenderedImageFromBytes(QByteArrayView bytes) {
    Header header{};
    if (bytes.size() < qsizetype{sizeof header}) {
        return {};
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    // Checked before multiplying, so that a damaged header cannot ask for a huge image.
    if (header.width > RenderedImageLargestSide || header.height > RenderedImageLargestSide) {
        return {};
    }
    const qsizetype pixelBytes = qsizetype{header.width} * header.height * BytesPerPixel;
    // The size must match exactly: a 2 x 3 image needs 24 bytes after the 8 of the header.
    if (bytes.size() - qsizetype{sizeof header} != pixelBytes) {
        return {};
    }
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height), PixelFormat);
    if (image.isNull()) {  // a side of 0, or no memory
        return {};
    }
    std::memcpy(image.bits(), bytes.data() + sizeof header, pixelBytes);
    return image;
}

}  // namespace tmv14

#include "ui/rendered_image.h"

#include <cstring>

namespace tmv14 {
namespace {

struct Header {
    quint32 width;
    quint32 height;
};
constexpr QImage::Format PixelFormat = QImage::Format_ARGB32_Premultiplied;
constexpr qsizetype BytesPerPixel = 4;
constexpr quint32 LargestSide = 16384;  // far above any image of the program's

}  // namespace

QString RenderingFileName(const QString& name, int ratio, const QString& suffix) {
    const QString scale = ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio);
    return name + scale + u'.' + suffix;
}

QByteArray RenderedImageBytes(const QImage& image) {
    const QImage pixels = image.convertToFormat(PixelFormat);
    const Header header{static_cast<quint32>(pixels.width()),
                        static_cast<quint32>(pixels.height())};
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    const qsizetype rowBytes = pixels.width() * BytesPerPixel;
    for (int y = 0; y < pixels.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    }
    return bytes;
}

QImage RenderedImageFromBytes(QByteArrayView bytes) {
    Header header{};
    if (bytes.size() < qsizetype{sizeof header}) {
        return {};
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.width > LargestSide || header.height > LargestSide) {
        return {};
    }
    const qsizetype rowBytes = qsizetype{header.width} * BytesPerPixel;
    if (bytes.size() - qsizetype{sizeof header} != rowBytes * header.height) {
        return {};
    }
    QImage image(static_cast<int>(header.width), static_cast<int>(header.height), PixelFormat);
    if (image.isNull()) {  // a side of 0, or no memory
        return {};
    }
    const char* row = bytes.data() + sizeof header;
    for (int y = 0; y < image.height(); ++y, row += rowBytes) {
        std::memcpy(image.scanLine(y), row, rowBytes);
    }
    return image;
}

}  // namespace tmv14

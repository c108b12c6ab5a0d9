#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QLatin1StringView>
#include <QString>

namespace tmv14 {

// The program's images are kept as the build rendered them, ready to show: width and height,
// then the premultiplied ARGB32 pixels row after row, in the byte order of the machine that built
// the program, which is the one that runs it. A PNG would cost a decoder and Qt's scan of its
// image plugins at start.

inline constexpr QLatin1StringView RenderedImageSuffix("argb");
inline constexpr quint32 RenderedImageLargestSide = 16384;  // far above any image of the program's

// The file of `name` rendered at `ratio` (1 or 2): NAME.SUFFIX or NAME@2x.SUFFIX.
QString RenderingFileName(const QString& name, int ratio,
                          const QString& suffix = RenderedImageSuffix);

// `image` in that layout.
QByteArray RenderedImageBytes(const QImage& image);

// The image `bytes` hold; a null image unless they hold exactly one whole image with sides of 1 to
// RenderedImageLargestSide.
QImage RenderedImageFromBytes(QByteArrayView bytes);

}  // namespace tmv14

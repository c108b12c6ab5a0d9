#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

namespace tmv14 {

// The program's images are kept as the build rendered them, ready to show: width and height,
// then the premultiplied ARGB32 pixels row after row, in the byte order of the machine that built
// the program, which is the one that runs it. A PNG would cost a decoder and Qt's scan of its
// image plugins at start.

// `image` in that layout.
QByteArray RenderedImageBytes(const QImage& image);

// The image `bytes` hold; a null image unless they hold exactly one whole image.
QImage RenderedImageFromBytes(QByteArrayView bytes);

}  // namespace tmv14

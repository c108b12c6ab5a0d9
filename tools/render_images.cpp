// Build tool: renders SVG drawings at 1x and 2x, for the program's images (so that it parses no
// drawing at start) and for the icon theme's sizes. NAME.png is written as PNG, NAME.argb in the
// program's own ready-to-show layout (ui/rendered_image.h); the 2x rendering goes to NAME@2x.EXT.
// Usage: tmv14_render_images OUT_DIR SVG:NAME.EXT:WIDTH:HEIGHT...
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

#include "ui/rendered_image.h"

namespace {

bool Save(const QImage& image, const QString& fileName, const QString& suffix) {
    if (suffix == u"png") {
        return image.save(fileName, "PNG");
    }
    if (suffix == tmv14::RenderedImageSuffix) {
        QFile file(fileName);
        const QByteArray bytes = tmv14::RenderedImageBytes(image);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    return false;
}

bool RenderOne(const QString& directory, const QString& entry) {
    const QStringList parts = entry.split(u':');
    if (parts.size() != 4) {
        return false;
    }
    const qsizetype dot = parts[1].lastIndexOf(u'.');
    if (dot <= 0) {
        return false;
    }
    const QString name = parts[1].left(dot);
    const QString suffix = parts[1].mid(dot + 1);
    QSvgRenderer drawing(parts[0]);
    if (!drawing.isValid()) {
        return false;
    }
    const QSize size(parts[2].toInt(), parts[3].toInt());
    for (int ratio : {1, 2}) {
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        drawing.render(&painter);
        painter.end();
        if (!Save(image, directory + u'/' + tmv14::RenderingFileName(name, ratio, suffix),
                  suffix)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // drawings with text need fonts, not a display
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("Usage: tmv14_render_images OUT_DIR SVG:NAME.EXT:WIDTH:HEIGHT...\n", stderr);
        return 2;
    }
    for (const QString& entry : arguments.mid(2)) {
        if (!RenderOne(arguments[1], entry)) {
            std::fprintf(stderr, "tmv14_render_images: cannot render %s\n", qPrintable(entry));
            return 1;
        }
    }
    return 0;
}

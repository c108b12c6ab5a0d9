// Build tool: renders SVG drawings to PNG files, for the icon theme's sizes.
// Usage: tmv14_render_images OUT_DIR SVG:NAME.png:WIDTH:HEIGHT...
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

bool RenderOne(const QString& directory, const QString& entry) {
    const QStringList parts = entry.split(u':');
    if (parts.size() != 4) {
        return false;
    }
    QSvgRenderer drawing(parts[0]);
    if (!drawing.isValid()) {
        return false;
    }
    QImage image(QSize(parts[2].toInt(), parts[3].toInt()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    return image.save(directory + u'/' + parts[1], "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // drawings with text need fonts, not a display
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fputs("Usage: tmv14_render_images OUT_DIR SVG:NAME.png:WIDTH:HEIGHT...\n", stderr);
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

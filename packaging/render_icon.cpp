// Build tool: renders the application icon's SVG into the PNG sizes of the hicolor theme.
// Usage: render_icon SVG OUTPUT_DIR SIZE...   writes OUTPUT_DIR/SIZExSIZE.png
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // Must be set before the application object exists, since its constructor loads the platform
    // plugin; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program name counts as the first argument, so four means at least one size.
    if (arguments.size() < 4) {
        std::fputs("usage: render_icon SVG OUTPUT_DIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(arguments[1]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    QDir().mkpath(arguments[2]);
    for (const QString& sizeText : arguments.mid(3)) {
        const int size = sizeText.toInt();
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        // Painting has to end before the image is saved.
        painter.end();
        const QString file = QStringLiteral("%1/%2x%2.png").arg(arguments[2]).arg(size);
        // toInt gives 0 for text that is no number, so such a size stops the run here; icons
        // already written stay.
        if (size <= 0 || !image.save(file)) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

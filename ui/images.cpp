#include "ui/images.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <algorithm>
#include <iterator>

#include "ui/ids.h"
#include "ui/rendered_image.h"

namespace tmv14 {
namespace {

constexpr int ApplicationIconSizes[] = {16, 24, 32, 48, 256};

// The build's rendering of `name` at `ratio`.
QPixmap ReadRendered(const QString& name, int ratio = 1) {
    const QResource resource(QStringLiteral(":/images/") + RenderingFileName(name, ratio));
    return QPixmap::fromImage(RenderedImageFromBytes(resource.uncompressedData()));
}

// The image `name` as the build rendered it, for the sharpest screen: the 1x rendering on
// unscaled screens, the 2x one at scale 2, and the 2x one smoothly reduced in between.
QPixmap Rendered(const QString& name) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    if (ratio <= 1.0) {
        return ReadRendered(name);
    }
    constexpr int Rendered2x = 2;
    QPixmap pixmap = ReadRendered(name, Rendered2x);
    if (!qFuzzyCompare(ratio, qreal{Rendered2x})) {
        pixmap = pixmap.scaled(pixmap.size() * ratio / Rendered2x, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The application icon's renderings, each read only when a size is first asked for: a window
// icon on a desktop without icons in its title bar costs nothing at start.
class ApplicationIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int wanted = std::max(size.width(), size.height());
        const auto fits =
            std::ranges::find_if(ApplicationIconSizes, [&](int s) { return s >= wanted; });
        const int rendered = fits != std::end(ApplicationIconSizes)
                                 ? *fits
                                 : ApplicationIconSizes[std::size(ApplicationIconSizes) - 1];
        const QString key = QStringLiteral("tmv14-app-icon-%1").arg(rendered);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = ReadRendered(QStringLiteral("app_icon_%1").arg(rendered));
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap.size() == size
                   ? pixmap
                   : pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap image = pixmap(rect.size() * ratio, mode, state);
        image.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, image);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int size : ApplicationIconSizes) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new ApplicationIconEngine; }
    QString key() const override { return QStringLiteral("tmv14-app-icon"); }
};

}  // namespace

QPixmap LoadImage(int id) {
    struct Image {
        int id;
        const char* name;
    };
    static constexpr Image Images[] = {
        {IDI_POWER_OFF, "power_off"},       {IDI_POWER_ON, "power_on"},
        {IDI_STATE_FAIL, "state_fail"},     {IDI_STATE_OK, "state_ok"},
        {IDI_STATE_WARN, "state_warn"},     {IDB_DEVICE_LOGO, "device_logo"},
        {IDB_ADAPTER_LOGO, "adapter_logo"},
    };
    for (const Image& image : Images) {
        if (image.id != id) {
            continue;
        }
        // Loaded once and shared by every static that shows it.
        const QString key = QStringLiteral("tmv14-image-%1").arg(id);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap) ||
            (qApp && !qFuzzyCompare(pixmap.devicePixelRatio(), qApp->devicePixelRatio()))) {
            pixmap = Rendered(QString::fromLatin1(image.name));
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap;
    }
    return {};
}

QIcon LoadApplicationIcon() {
    return QIcon(new ApplicationIconEngine);
}

}  // namespace tmv14

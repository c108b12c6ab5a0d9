#include "ui/images.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include "ui/ids.h"

namespace tmv14 {
namespace {

constexpr int IconSize = 32;

// Rendered for the sharpest screen, so that scaled desktops get sharp pixels; the size stays in
// device-independent pixels.
QPixmap Render(const QString& resource, QSize size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

}  // namespace

QPixmap LoadImage(int id) {
    struct Image {
        int id;
        const char* resource;
        QSize size;
    };
    static const Image Images[] = {
        {IDI_POWER_OFF, ":/images/power_off.svg", {IconSize, IconSize}},
        {IDI_POWER_ON, ":/images/power_on.svg", {IconSize, IconSize}},
        {IDI_STATE_FAIL, ":/images/state_fail.svg", {IconSize, IconSize}},
        {IDI_STATE_OK, ":/images/state_ok.svg", {IconSize, IconSize}},
        {IDI_STATE_WARN, ":/images/state_warn.svg", {IconSize, IconSize}},
        {IDB_DEVICE_LOGO, ":/images/device_logo.svg", {260, 80}},
        {IDB_ADAPTER_LOGO, ":/images/adapter_logo.svg", {254, 80}},
    };
    for (const Image& image : Images) {
        if (image.id != id) {
            continue;
        }
        // Rendered once and shared by every static that shows it.
        const QString key = QStringLiteral("tmv14-image-%1").arg(id);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap) ||
            (qApp && !qFuzzyCompare(pixmap.devicePixelRatio(), qApp->devicePixelRatio()))) {
            pixmap = Render(QString::fromLatin1(image.resource), image.size);
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap;
    }
    return {};
}

QIcon LoadApplicationIcon() {
    // Scalable: each size is drawn from the drawing when first asked for, sharp at any scale.
    return QIcon(QStringLiteral(":/images/app_icon.svg"));
}

}  // namespace tmv14

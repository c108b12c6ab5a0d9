#include "ui/images.h"

#include <QApplication>
#include <QImageReader>
#include <QPixmapCache>

#include "ui/ids.h"

namespace tmv14 {
namespace {

QString DrawingPath(QLatin1StringView name) {
    return QStringLiteral(":/images/%1.svg").arg(name);
}

// The drawing `name` at the size it gives itself, drawn at the screen's device pixel ratio so that
// it is sharp at any scale.
QPixmap Drawn(QLatin1StringView name) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImageReader reader(DrawingPath(name));
    reader.setScaledSize(reader.size() * ratio);
    QPixmap pixmap = QPixmap::fromImage(reader.read());
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

QPixmap LoadImage(int id) {
    struct Image {
        int id;
        QLatin1StringView name;
    };
    static constexpr Image Images[] = {
        {IDI_POWER_OFF, QLatin1StringView("power_off")},
        {IDI_POWER_ON, QLatin1StringView("power_on")},
        {IDI_STATE_FAIL, QLatin1StringView("state_fail")},
        {IDI_STATE_OK, QLatin1StringView("state_ok")},
        {IDI_STATE_WARN, QLatin1StringView("state_warn")},
        {IDB_DEVICE_LOGO, QLatin1StringView("device_logo")},
        {IDB_ADAPTER_LOGO, QLatin1StringView("adapter_logo")},
    };
    for (const Image& image : Images) {
        if (image.id != id) {
            continue;
        }
        // Drawn once and shared by every static that shows it.
        const QString key = QStringLiteral("tmv14-image-%1").arg(id);
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap) ||
            (qApp && !qFuzzyCompare(pixmap.devicePixelRatio(), qApp->devicePixelRatio()))) {
            pixmap = Drawn(image.name);
            QPixmapCache::insert(key, pixmap);
        }
        return pixmap;
    }
    return {};
}

QIcon LoadApplicationIcon() {
    return QIcon(DrawingPath(QLatin1StringView("app_icon")));
}

}  // namespace tmv14

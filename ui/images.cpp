#include "ui/images.h"

#include <QPainter>
#include <QSvgRenderer>

#include "ui/ids.h"

namespace tmv14 {
namespace {

constexpr int IconSize = 32;

QPixmap Render(const QString& resource, QSize size) {
    QSvgRenderer renderer(resource);
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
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
        if (image.id == id) {
            return Render(QString::fromLatin1(image.resource), image.size);
        }
    }
    return {};
}

QIcon LoadApplicationIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256}) {
        icon.addPixmap(Render(QStringLiteral(":/images/app_icon.svg"), {size, size}));
    }
    return icon;
}

}  // namespace tmv14

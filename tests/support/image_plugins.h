#pragma once

#include <QFile>

namespace tmv14::testing {

// Whether this process has loaded an image-format plugin, as its memory map shows.
inline bool ImagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

}  // namespace tmv14::testing

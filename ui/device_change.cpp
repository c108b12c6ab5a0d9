/*
 * Lets the event loop watch the device watch's descriptor: when it turns readable, the pending
 * changes are taken, and deviceChanged() is raised if there were some.
 */
#include "ui/device_change.h"

#include <QSocketNotifier>

#include "link/device_watch.h"

namespace tmv14 {

WatchedDeviceChanges::WatchedDeviceChanges(DeviceWatch& watch, QObject* parent)
    : DeviceChangeSource(parent) {
    // With no descriptor there is no notifier, so the signal stays silent.
    if (watch.FileDescriptor() < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(watch.FileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, &watch] {
        if (watch.TakeChanges()) {
            emit deviceChanged();
        }
    });
}

}  // namespace tmv14

#pragma once

#include <QObject>

namespace tmv14 {

class DeviceWatch;

// Raises deviceChanged() whenever the system reports that a device came or went.
class DeviceChangeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void deviceChanged();
};

// The changes a driver's DeviceWatch tells, through the event loop; changes that come together
// may be told once. `watch` must outlive it.
class WatchedDeviceChanges final : public DeviceChangeSource {
    Q_OBJECT

public:
    explicit WatchedDeviceChanges(DeviceWatch& watch, QObject* parent = nullptr);
};

}  // namespace tmv14

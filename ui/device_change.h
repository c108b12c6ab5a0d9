#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

namespace tmv14 {

class SimAdapter;
class UdevDeviceWatch;

// Raises deviceChanged() whenever the system reports that a device came or went.
class DeviceChangeSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void deviceChanged();
};

// Device changes of the hidraw, usb and i2c-dev subsystems, from a udev monitor.
class UdevDeviceChangeSource final : public DeviceChangeSource {
    Q_OBJECT

public:
    explicit UdevDeviceChangeSource(QObject* parent = nullptr);
    ~UdevDeviceChangeSource() override;

private:
    std::unique_ptr<UdevDeviceWatch> watch_;
    QSocketNotifier* notifier_ = nullptr;
};

// Plugs and unplugs of the simulated adapter. Like the system's notifications, they arrive
// through the event loop, never inside the adapter call that caused them.
class SimDeviceChangeSource final : public DeviceChangeSource {
    Q_OBJECT

public:
    explicit SimDeviceChangeSource(SimAdapter& adapter, QObject* parent = nullptr);
    ~SimDeviceChangeSource() override;

private:
    SimAdapter& adapter_;
};

}  // namespace tmv14

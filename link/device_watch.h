#pragma once

#include <string_view>

struct udev;
struct udev_monitor;

namespace tmv14 {

// True for the kernel subsystems whose events can mean that an adapter came or went.
bool IsWatchedSubsystem(std::string_view subsystem);

// A udev monitor of hidraw, usb and i2c-dev events. Poll FileDescriptor() for readability, then
// call TakeEvents(). Without udev (no daemon, no netlink) the descriptor is -1 and nothing arrives.
class UdevDeviceWatch {
public:
    UdevDeviceWatch();
    ~UdevDeviceWatch();
    UdevDeviceWatch(const UdevDeviceWatch&) = delete;
    UdevDeviceWatch& operator=(const UdevDeviceWatch&) = delete;

    int FileDescriptor() const;
    // Drains the pending events; true when at least one came from a watched subsystem.
    bool TakeEvents();

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

}  // namespace tmv14

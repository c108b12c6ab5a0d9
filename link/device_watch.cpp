#include "link/device_watch.h"

#include <libudev.h>

namespace tmv14 {
namespace {
// i2c-dev: a bus node comes and goes with its USB-I2C bridge.
constexpr const char* WatchedSubsystems[] = {"hidraw", "usb", "i2c-dev"};
}  // namespace

bool IsWatchedSubsystem(std::string_view subsystem) {
    for (std::string_view watched : WatchedSubsystems) {
        if (subsystem == watched) {
            return true;
        }
    }
    return false;
}

UdevDeviceWatch::UdevDeviceWatch() : udev_(udev_new()) {
    if (!udev_) {
        return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) {
        return;
    }
    for (const char* subsystem : WatchedSubsystems) {
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, subsystem, nullptr);
    }
    if (udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

UdevDeviceWatch::~UdevDeviceWatch() {
    if (monitor_) {
        udev_monitor_unref(monitor_);
    }
    if (udev_) {
        udev_unref(udev_);
    }
}

int UdevDeviceWatch::FileDescriptor() const {
    return monitor_ ? udev_monitor_get_fd(monitor_) : -1;
}

bool UdevDeviceWatch::TakeEvents() {
    bool watched = false;
    while (monitor_) {
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (!device) {
            break;
        }
        const char* subsystem = udev_device_get_subsystem(device);
        watched = watched || (subsystem && IsWatchedSubsystem(subsystem));
        udev_device_unref(device);
    }
    return watched;
}

}  // namespace tmv14

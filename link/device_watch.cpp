/*
 * Tells through a pollable descriptor that adapters may have come or gone. The udev watch hands on
 * system events, while the simulated one counts its adapter's change calls in an eventfd. The base
 * Wait polls whichever descriptor the subclass offers and empties it through TakeChanges.
 */
#include "link/device_watch.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "link/sim_adapter.h"

namespace tmv14 {
namespace {
// i2c-dev: a bus node comes and goes with its USB-I2C bridge.
constexpr const char* WatchedSubsystems[] = {"hidraw", "usb", "i2c-dev"};
constexpr std::chrono::milliseconds SimulatorWait{1};
}  // namespace

bool IsWatchedSubsystem(std::string_view subsystem) {
    for (std::string_view watched : WatchedSubsystems) {
        if (subsystem == watched) {
            return true;
        }
    }
    return false;
}

void DeviceWatch::Wait(std::chrono::milliseconds longest) {
    // A descriptor of -1 is ignored: poll then only waits.
    pollfd watched{FileDescriptor(), POLLIN, 0};
    // The answer of TakeChanges is dropped, so a caller has to look at the adapters itself after
    // waiting. A signal can also end the wait early.
    if (poll(&watched, 1, static_cast<int>(longest.count())) > 0) {
        TakeChanges();
    }
}

UdevDeviceWatch::UdevDeviceWatch() : udev_(udev_new()) {
    if (!udev_) {
        return;
    }
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) {
        return;
    }
    // The filters go in before receiving is enabled, so unrelated events do not queue up.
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

bool UdevDeviceWatch::TakeChanges() {
    bool watched = false;
    // Reads to the end even after a match; events left behind would keep the descriptor readable
    // and wake the event loop again.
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

SimDeviceWatch::SimDeviceWatch(SimAdapter& adapter)
    : adapter_(adapter), changes_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    adapter_.SetDeviceChangeListener([this] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(changes_, &one, sizeof one);
    });
}

SimDeviceWatch::~SimDeviceWatch() {
    // The listener holds this object's address, so it is removed before the object goes. The
    // adapter must therefore outlive its watch.
    adapter_.SetDeviceChangeListener({});
    if (changes_ >= 0) {
        close(changes_);
    }
}

int SimDeviceWatch::FileDescriptor() const {
    return changes_;
}

bool SimDeviceWatch::TakeChanges() {
    std::uint64_t count = 0;
    // One read takes the whole count and resets it: three changes give true once, then false.
    return read(changes_, &count, sizeof count) == sizeof count && count > 0;
}

void SimDeviceWatch::Wait(std::chrono::milliseconds longest) {
    adapter_.ChangeAtBench();
    DeviceWatch::Wait(std::min(longest, SimulatorWait));
}

}  // namespace tmv14

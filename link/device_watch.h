#pragma once

#include <chrono>
#include <string_view>

struct udev;
struct udev_monitor;

namespace tmv14 {

class SimAdapter;

// True for the kernel subsystems whose events can mean that an adapter came or went.
bool IsWatchedSubsystem(std::string_view subsystem);

// Tells when an adapter may have come or gone: poll FileDescriptor() for readability (or hand
// it to an event loop), then call TakeChanges().
class DeviceWatch {
public:
    virtual ~DeviceWatch() = default;
    // Readable when a change may have come; -1 when none ever comes.
    virtual int FileDescriptor() const = 0;
    // Takes what came; true when an adapter may have come or gone.
    virtual bool TakeChanges() = 0;
    // Blocks until a change may have come or `longest` has passed, and takes what came.
    virtual void Wait(std::chrono::milliseconds longest);
};

// A udev monitor of hidraw, usb and i2c-dev events. Without udev (no daemon, no netlink) the
// descriptor is -1 and nothing arrives.
class UdevDeviceWatch final : public DeviceWatch {
public:
    UdevDeviceWatch();
    ~UdevDeviceWatch() override;
    UdevDeviceWatch(const UdevDeviceWatch&) = delete;
    UdevDeviceWatch& operator=(const UdevDeviceWatch&) = delete;

    int FileDescriptor() const override;
    bool TakeChanges() override;

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
};

// Plugs and unplugs of the simulated adapter. Like the system's, they are told through the
// descriptor, so an event loop hears of them after the adapter call that caused them.
class SimDeviceWatch final : public DeviceWatch {
public:
    explicit SimDeviceWatch(SimAdapter& adapter);
    ~SimDeviceWatch() override;
    SimDeviceWatch(const SimDeviceWatch&) = delete;
    SimDeviceWatch& operator=(const SimDeviceWatch&) = delete;

    int FileDescriptor() const override;
    bool TakeChanges() override;
    // Changes the simulator: waiting is when the person at the simulated bench acts
    // (SimAdapter::ChangeAtBench plugs, unplugs or swaps a gateway). Then waits at most 1 ms
    // for what that told, so a loop waiting for a change neither spins nor stalls.
    void Wait(std::chrono::milliseconds longest) override;

private:
    SimAdapter& adapter_;
    int changes_ = -1;  // an eventfd counting the changes not taken yet
};

}  // namespace tmv14

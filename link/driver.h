#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "link/adapter.h"
#include "link/hid_adapter.h"
#include "link/sim_adapter.h"
#include "link/trace_adapter.h"

namespace tmv14 {

// Which adapter driver a program talks through: the simulator, a Linux I2C bus node, or else
// the USB adapter, of one vendor only when `vendorId` is set.
struct DriverRequest {
    std::optional<SimSetup> simulation;
    std::optional<std::string> bus;
    std::optional<std::uint16_t> vendorId;
};

// The chosen driver, wrapped in a tracer only when tracing was asked for.
struct Driver {
    std::unique_ptr<Adapter> driver;
    std::unique_ptr<TracingAdapter> tracer;
    SimAdapter* simulator = nullptr;  // set when `driver` is the simulator
    HidAdapter* usb = nullptr;        // set when `driver` is the USB adapter

    // What callers talk to: the tracer when there is one, else the driver itself.
    Adapter& adapter() { return tracer ? static_cast<Adapter&>(*tracer) : *driver; }
};

// The calls a program's simulator keeps in its transcript (SimAdapter::LimitTranscript).
inline constexpr std::size_t ProgramTranscriptCalls = 1000;

// Builds the requested driver; the simulator runs in real time. With `trace` set, every call
// is written there. `busProblem` hears what the I2C bus driver finds wrong; `usbBackend` is
// the hidapi backend unless a test stands in for it.
Driver MakeDriver(const DriverRequest& request, std::ostream* trace,
                  std::function<void(const std::string&)> busProblem,
                  std::unique_ptr<HidBackend> usbBackend = nullptr);

}  // namespace tmv14

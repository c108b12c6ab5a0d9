#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/device_watch.h"
#include "link/sim_setup.h"

namespace tmv14 {

class HidBackend;

// An attached adapter as a person would name it.
struct AttachedAdapter {
    std::optional<std::uint16_t> vendorId;   // none for the simulator and a bus
    std::optional<std::uint32_t> productId;  // none for a bus, which has none
    std::uint32_t reportSize = 0;            // of the reports it takes; 0 for an unknown product
    std::string node;  // the hidraw node, the bus node with its name, or "simulated:N"
};

// The chosen driver, wrapped in a tracer only when tracing was asked for, with what a program
// needs beside the adapter interface: the adapters attached, and word of them coming and going.
class Driver {
public:
    Driver(std::unique_ptr<Adapter> device, std::unique_ptr<Adapter> tracer,
           std::unique_ptr<DeviceWatch> watch,
           std::function<std::vector<AttachedAdapter>()> listAttached);
    Driver(Driver&&) = default;
    // Assigning would free the old adapter before the old watch that still points at it.
    Driver& operator=(Driver&&) = delete;

    // What callers talk to: the tracer when there is one, else the driver itself.
    Adapter& adapter() { return tracer_ ? *tracer_ : *device_; }
    // The adapters attached now, in the order OpenAdapter takes them.
    std::vector<AttachedAdapter> AttachedAdapters() const { return listAttached_(); }
    // Tells when an adapter may have come or gone.
    DeviceWatch& Watch() { return *watch_; }

private:
    std::unique_ptr<Adapter> device_;
    std::unique_ptr<Adapter> tracer_;
    std::unique_ptr<DeviceWatch> watch_;
    std::function<std::vector<AttachedAdapter>()> listAttached_;
};

// The calls a program's simulator keeps in its transcript (SimAdapter::LimitTranscript).
inline constexpr std::size_t ProgramTranscriptCalls = 1000;

// The drivers a connection kind opens. With `trace` set, each writes every call there.

// The simulator as a program runs it: in real time, its transcript bounded.
Driver MakeSimulatorDriver(SimSetup setup, std::ostream* trace);

// The Linux I2C bus node at `path`; `busProblem` hears what the bus driver finds wrong.
Driver MakeBusDriver(const std::string& path, std::ostream* trace,
                     std::function<void(const std::string&)> busProblem);

// The USB adapter through hidapi, of one vendor only when `vendorId` is set.
Driver MakeUsbDriver(std::optional<std::uint16_t> vendorId, std::ostream* trace);
// The same through `backend` in hidapi's place: a test's stand-in attaches USB adapters.
Driver MakeUsbDriver(std::optional<std::uint16_t> vendorId, std::ostream* trace,
                     std::unique_ptr<HidBackend> backend);

}  // namespace tmv14

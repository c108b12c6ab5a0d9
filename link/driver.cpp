/*
 * Assembles a complete driver for the simulator, a Linux I2C bus or the USB adapter. Each factory
 * creates the adapter, a watch and a function listing what is attached, and Traced joins them,
 * adding a tracer when a trace stream is given. Several of these parts point at the adapter
 * without owning it. That works because the adapter lives on the heap: moving its unique_ptr, or
 * the whole Driver, leaves its address unchanged.
 */
#include "link/driver.h"

#include "link/hid_adapter.h"
#include "link/i2c_bus_open.h"
#include "link/i2c_dev_transport.h"
#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/trace_adapter.h"

namespace tmv14 {

// Members are destroyed in reverse order of declaration, so the listing, the watch and the tracer
// go before the device they may point at. Keep the device declared first.
Driver::Driver(std::unique_ptr<Adapter> device, std::unique_ptr<Adapter> tracer,
               std::unique_ptr<DeviceWatch> watch,
               std::function<std::vector<AttachedAdapter>()> listAttached)
    : device_(std::move(device)),
      tracer_(std::move(tracer)),
      watch_(std::move(watch)),
      listAttached_(std::move(listAttached)) {}

namespace {

Driver Traced(std::unique_ptr<Adapter> device, std::ostream* trace,
              std::unique_ptr<DeviceWatch> watch,
              std::function<std::vector<AttachedAdapter>()> listAttached) {
    std::unique_ptr<Adapter> tracer;
    if (trace) {
        // The tracer has to be made while `device` still holds the adapter, before it is moved
        // into the Driver.
        tracer = std::make_unique<TracingAdapter>(*device, *trace);
    }
    return Driver(std::move(device), std::move(tracer), std::move(watch), std::move(listAttached));
}

}  // namespace

Driver MakeSimulatorDriver(SimSetup setup, std::ostream* trace) {
    setup.realTime = true;  // pauses and timeouts take the time the real adapter takes
    auto simulator = std::make_unique<SimAdapter>(std::move(setup));
    // Nobody reads a program's transcript; a bench run waiting for hours must not grow.
    simulator->LimitTranscript(ProgramTranscriptCalls);
    auto watch = std::make_unique<SimDeviceWatch>(*simulator);
    // The raw pointer is captured before ownership moves on, and stays valid as long as the Driver
    // holds the adapter. Names count from the current list size, so the first adapter is
    // "simulated:0".
    auto list = [simulator = simulator.get()] {
        std::vector<AttachedAdapter> attached;
        for (std::uint32_t productId : simulator->AttachedProductIds()) {
            attached.push_back({std::nullopt, productId, ReportSizeOfProduct(productId),
                                "simulated:" + std::to_string(attached.size())});
        }
        return attached;
    };
    return Traced(std::move(simulator), trace, std::move(watch), std::move(list));
}

Driver MakeBusDriver(const std::string& path, std::ostream* trace,
                     std::function<void(const std::string&)> busProblem) {
    std::function<void(const std::string&)> busTrace;
    if (trace) {
        // The stream is kept by pointer and must outlive the driver. endl flushes each line, so
        // the trace is current even if the program stops abruptly.
        busTrace = [trace](const std::string& line) { *trace << line << std::endl; };
    }
    // The buses the system offers; a bus has neither vendor nor product id.
    auto list = [] {
        std::vector<AttachedAdapter> attached;
        for (const I2cBusEntry& entry : ListI2cBuses()) {
            // With no product id to look up, BusReportForm supplies the report size.
            attached.push_back({std::nullopt, std::nullopt, ReportSizeOfProduct(BusReportForm),
                                entry.node + " (" + entry.name + ")"});
        }
        return attached;
    };
    return Traced(MakeI2cDevAdapter(MakeLinuxI2cDevSystem(), path, std::move(busProblem),
                                    std::move(busTrace)),
                  trace, std::make_unique<UdevDeviceWatch>(), std::move(list));
}

Driver MakeUsbDriver(std::optional<std::uint16_t> vendorId, std::ostream* trace,
                     std::unique_ptr<HidBackend> backend) {
    auto usb = std::make_unique<HidAdapter>(std::move(backend), vendorId);
    // Lists through the same HidAdapter that opens, so the vendor filter applies here too.
    auto list = [usb = usb.get()] {
        std::vector<AttachedAdapter> attached;
        for (const HidDeviceEntry& entry : usb->AttachedAdapters()) {
            attached.push_back({entry.vendorId, entry.productId,
                                ReportSizeOfProduct(entry.productId), entry.path});
        }
        return attached;
    };
    return Traced(std::move(usb), trace, std::make_unique<UdevDeviceWatch>(), std::move(list));
}

Driver MakeUsbDriver(std::optional<std::uint16_t> vendorId, std::ostream* trace) {
    return MakeUsbDriver(vendorId, trace, MakeHidapiBackend());
}

}  // namespace tmv14

#include "link/driver.h"

#include "link/i2c_dev_adapter.h"

namespace tmv14 {

Driver MakeDriver(const DriverRequest& request, std::ostream* trace,
                  std::function<void(const std::string&)> busProblem,
                  std::unique_ptr<HidBackend> usbBackend) {
    Driver chosen;
    if (request.simulation) {
        SimSetup setup = *request.simulation;
        setup.realTime = true;  // pauses and timeouts take the time the real adapter takes
        auto simulated = std::make_unique<SimAdapter>(std::move(setup));
        // Nobody reads a program's transcript; a bench run waiting for hours must not grow.
        simulated->LimitTranscript(ProgramTranscriptCalls);
        chosen.simulator = simulated.get();
        chosen.driver = std::move(simulated);
    } else if (request.bus) {
        std::function<void(const std::string&)> busTrace;
        if (trace) {
            busTrace = [trace](const std::string& line) { *trace << line << std::endl; };
        }
        chosen.driver = std::make_unique<I2cDevAdapter>(MakeLinuxI2cDevSystem(), *request.bus,
                                                        std::move(busProblem), std::move(busTrace));
    } else {
        auto usb = std::make_unique<HidAdapter>(
            usbBackend ? std::move(usbBackend) : MakeHidapiBackend(), request.vendorId);
        chosen.usb = usb.get();
        chosen.driver = std::move(usb);
    }
    if (trace) {
        chosen.tracer = std::make_unique<TracingAdapter>(*chosen.driver, *trace);
    }
    return chosen;
}

}  // namespace tmv14

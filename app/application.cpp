#include "app/application.h"

#include <QApplication>
#include <cstdio>
#include <memory>

#include "link/hid_adapter.h"
#include "link/i2c_dev_adapter.h"
#include "ui/device_change.h"
#include "ui/images.h"
#include "ui/main_dialog.h"

namespace tmv14 {
namespace {

constexpr std::string_view SimulateOption = "--simulate";
constexpr std::string_view BusOption = "--bus=";

}  // namespace

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error) {
    CommandLine commandLine;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            commandLine.help = true;
        } else if (argument == SimulateOption) {
            commandLine.simulation = SimSetup{};
        } else if (argument.starts_with(std::string(SimulateOption) + "=")) {
            std::string why;
            commandLine.simulation =
                ParseSimSetup(std::string_view(argument).substr(SimulateOption.size() + 1), why);
            if (!commandLine.simulation) {
                error = "bad --simulate setup: " + why;
                return std::nullopt;
            }
        } else if (argument.starts_with(BusOption)) {
            commandLine.bus = argument.substr(BusOption.size());
            if (commandLine.bus->empty()) {
                error = "--bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1";
                return std::nullopt;
            }
        } else {
            error = "unknown argument '" + argument + "'";
            return std::nullopt;
        }
    }
    if (commandLine.simulation && commandLine.bus) {
        error = "--simulate and --bus exclude each other";
        return std::nullopt;
    }
    return commandLine;
}

std::string Usage() {
    return "Usage: tmv14-configurator [--simulate[=SETUP] | --bus=/dev/i2c-N]\n"
           "Sets up the two push-button inputs of a TMV14 DALI gateway through a USB-to-I2C\n"
           "adapter.\n\n"
           "  --simulate[=SETUP]  use a simulated adapter and gateway instead of USB hardware\n"
           "  --bus=/dev/i2c-N    reach the gateway on this Linux I2C bus instead of the USB\n"
           "                      adapter\n"
           "  --help              show this text\n\n" +
           std::string(SimSetupHelp) +
           "Without SETUP: one 3A70 adapter with the gateway at address 10.\n"
           "Example: --simulate=product=3A73,devices=10+50,fault=corrupt-readback\n";
}

VUZ36AvadororodUvu::VUZ36AvadororodUvu(CommandLine commandLine)
    : commandLine_(std::move(commandLine)) {}

bool VUZ36AvadororodUvu::InitInstance() {
    QApplication::setWindowIcon(LoadApplicationIcon());

    std::unique_ptr<Adapter> adapter;
    std::unique_ptr<DeviceChangeSource> deviceChanges;
    if (commandLine_.simulation) {
        SimSetup setup = *commandLine_.simulation;
        setup.realTime = true;  // pauses and timeouts feel like the real adapter's
        auto simulated = std::make_unique<SimAdapter>(setup);
        deviceChanges = std::make_unique<SimDeviceChangeSource>(*simulated);
        adapter = std::move(simulated);
    } else if (commandLine_.bus) {
        adapter = std::make_unique<I2cDevAdapter>(
            MakeLinuxI2cDevSystem(), *commandLine_.bus, [](const std::string& problem) {
                std::fprintf(stderr, "tmv14-configurator: %s\n", problem.c_str());
            });
        deviceChanges = std::make_unique<UdevDeviceChangeSource>();
    } else {
        adapter = std::make_unique<HidAdapter>(MakeHidapiBackend());
        deviceChanges = std::make_unique<UdevDeviceChangeSource>();
    }

    VER36UvadariradAza dialog(*adapter, *deviceChanges);
    dialog.exec();
    return false;
}

int RunProgram(int argc, char** argv) {
    std::string error;
    const auto commandLine =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!commandLine) {
        std::fprintf(stderr, "tmv14-configurator: %s\n%s", error.c_str(), Usage().c_str());
        return 2;
    }
    if (commandLine->help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tmv14-configurator"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0.0"));
    VUZ36AvadororodUvu(*commandLine).InitInstance();
    return 0;
}

}  // namespace tmv14

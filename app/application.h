#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "link/connection_options.h"
#include "link/driver.h"
#include "link/sim_setup.h"
#include "ui/device_change.h"

namespace tmv14 {

// What the command line asks for.
struct CommandLine {
    bool help = false;
    bool version = false;
    bool trace = false;               // every adapter report on stderr
    ConnectionChoice connection{};    // the simulator, a Linux I2C bus, or the USB adapter
    std::optional<std::string> file;  // a configuration file to open at start, as given
};

// Why a command line was refused.
enum class CommandLineFault {
    None,
    Unknown,   // an option or argument this program does not know; it may be one of Qt's
    BadValue,  // a known option with a value it cannot use
};

// Parses the arguments after the program name. On a wrong argument returns nullopt, says why
// in `error` (arguments escaped and cut, safe for a terminal) and what kind of fault in `fault`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error, CommandLineFault* fault = nullptr);

// A command-line argument fit to echo on a terminal as EscapeForTerminal does, but decoded as
// Qt decodes arguments: invalid UTF-8 shows as U+FFFD.
std::string EscapeArgumentForTerminal(std::string_view text, std::size_t maxCharacters = 120);

// The usage text that --help prints.
std::string Usage();

// The adapter driver and its device-change source, as the command line chooses them.
struct AdapterChoice {
    Driver driver;
    std::unique_ptr<DeviceChangeSource> deviceChanges;

    // What the dialog talks to: the tracer when there is one, else the driver itself.
    Adapter& adapter() { return driver.adapter(); }
};

// The simulator, the I2C bus driver or the hidapi driver of the configured vendor, wrapped in
// a tracer writing to `trace` with --trace. Needs a QCoreApplication.
AdapterChoice ChooseAdapter(const CommandLine& commandLine, std::ostream& trace);

// The application: runs the main dialog modally and ends when it closes.
// The system's own name, as its builders named this class; kept so their notes still match.
class VUZ36AvadororodUvu {
public:
    explicit VUZ36AvadororodUvu(CommandLine commandLine);

    // Needs a QApplication. Always false: the application ends when the dialog has ended.
    bool InitInstance();

private:
    CommandLine commandLine_;
};

// The program: parses the command line (Qt's own options included), then runs the
// application. Returns the exit code: 0 after the dialog, --help or --version, 2 for a wrong
// command line.
int RunProgram(int argc, char** argv);

}  // namespace tmv14

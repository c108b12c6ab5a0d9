#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/sim_adapter.h"

namespace tmv14 {

// What the command line asks for.
struct CommandLine {
    bool help = false;
    std::optional<SimSetup> simulation;  // set: the simulated adapter replaces USB hardware
    std::optional<std::string> bus;      // set: the I2C bus node to use instead of USB hardware
};

// Parses the arguments after the program name. On a wrong argument returns nullopt and says
// why in `error`.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error);

// The usage text that --help prints.
std::string Usage();

// The application: runs the main dialog modally and ends when it closes.
class VUZ36AvadororodUvu {
public:
    explicit VUZ36AvadororodUvu(CommandLine commandLine);

    // Needs a QApplication. Always false: the application ends when the dialog has ended.
    bool InitInstance();

private:
    CommandLine commandLine_;
};

// The program: parses the command line, then runs the application. Returns the exit code:
// 0 after the dialog, 2 for a wrong command line.
int RunProgram(int argc, char** argv);

}  // namespace tmv14

#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/commands.h"

namespace tmv14::cli {

// The command named on the command line: its CLI11 callback fills this in once the arguments
// are parsed, and the tool then runs it.
struct ChosenCommand {
    std::function<ExitCode(Context&)> run;
    bool writes = false;  // to the gateway's registers
    std::string refused;  // why its own options are refused; told after the bus options' faults
};

// Adds every command to `app` with its own options; once `app` has parsed the arguments, the
// command they name has filled in `chosen`.
void AddCommands(CLI::App& app, ChosenCommand& chosen);

}  // namespace tmv14::cli

#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/commands.h"

namespace tmv14::cli {

// The command the words name, as its callback leaves it once CLI11 has read them.
struct ChosenCommand {
    std::function<ExitCode(Context&)> run;
    bool writes = false;  // to the gateway's registers
    std::string refused;  // why its own options are refused; told after the bus options' faults
};

// Adds every command to `app`, each with its own options; the one the words name leaves itself
// in `chosen` once CLI11 has read them.
void AddCommands(CLI::App& app, ChosenCommand& chosen);

}  // namespace tmv14::cli

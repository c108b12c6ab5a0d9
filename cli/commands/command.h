#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "cli/context.h"

namespace tmv14::cli {

// The command named on the command line: its CLI11 callback fills this in once the arguments
// are parsed, and the tool then runs it.
struct ChosenCommand {
    std::function<ExitCode(Context&)> run;
    bool writes = false;    // to the gateway's registers
    std::string refused{};  // why its own options are refused; told after the bus options' faults
};

// A tmv14ctl command; each is defined in its own file in cli/commands/ and named in Commands().
struct Command {
    std::string_view name;
    std::string (*help)();  // its line in --help
    // Adds the command's own options to `command`; the function returned reads them, once the
    // arguments are parsed, into what to run.
    std::function<ChosenCommand()> (*options)(CLI::App& command);
};

// Every command, in the order --help lists them.
std::span<const Command* const> Commands();

// Adds every command to `app` with its own options; once `app` has parsed the arguments, the
// command they name has filled in `chosen`.
void AddCommands(CLI::App& app, ChosenCommand& chosen);

// Refuses a command's own option; checked when the command runs, so the faults of the options
// every command shares are told first.
ExitCode RefuseOption(const std::string& message);

// The help of --strict, which write and commission share.
std::string StrictHelp();

}  // namespace tmv14::cli

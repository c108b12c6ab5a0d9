/*
 * Registers each command from Commands() as a CLI11 subcommand and holds helpers the commands
 * share.
 */
#include "cli/commands/command.h"

#include <iostream>

namespace tmv14::cli {

ExitCode RefuseOption(const std::string& message) {
    std::cerr << "tmv14ctl: " << message << '\n';
    return ExitCode::Usage;
}

std::string StrictHelp() {
    return "refuse a .cfg with a value outside its list (exit " +
           std::to_string(static_cast<int>(ExitCode::FileError)) + ") instead of a warning";
}

void AddCommands(CLI::App& app, ChosenCommand& chosen) {
    for (const Command* command : Commands()) {
        CLI::App* added = app.add_subcommand(std::string(command->name), command->help());
        // options() runs at once, while `choose` waits for the callback after parsing; `chosen` is
        // held by reference and must live until then.
        added->callback([&chosen, choose = command->options(*added)] { chosen = choose(); });
    }
}

}  // namespace tmv14::cli

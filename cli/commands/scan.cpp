/*
 * Implements a command that connects to the gateway through RunConnected and, in text mode, prints
 * the address held by the session; text and JSON runs both end in Finish with the same document.
 */
#include <nlohmann/json.hpp>

#include "cli/command_output.h"
#include "cli/commands/command.h"
#include "cli/gateway_command.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// Connects as the dialog does and prints the gateway's 7-bit address.
ExitCode ScanGateway(Context& context) {
    json document;
    return RunConnected(context, document, [&](const AdapterSession& session) {
        if (!context.json) {
            context.out << AddressText(session.Gateway()) << '\n';
        }
        return Finish(context, document, ExitCode::Success);
    });
}

std::string Help() {
    return "connect and print the gateway's 7-bit I2C address";
}

// The command has no options of its own, so the parser parameter stays unnamed.
std::function<ChosenCommand()> Options(CLI::App&) {
    return [] { return ChosenCommand{ScanGateway}; };
}

}  // namespace

extern const Command ScanCommand{"scan", Help, Options};

}  // namespace tmv14::cli

/*
 * Compares a configuration file with the settings a gateway holds. The file is loaded and encoded
 * first, so an unreadable file ends the command before the gateway is touched. RunOnHeldBlock then
 * hands over the gateway's registers, and the two encoded blocks are compared. The answer goes out
 * both as the exit code and as the document's `equal` field.
 */
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command_output.h"
#include "cli/commands/command.h"
#include "cli/config_input.h"
#include "cli/gateway_command.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// Compares the gateway with a .cfg: Success when equal, Mismatch with the difference.
ExitCode VerifyGateway(Context& context, const std::filesystem::path& file) {
    json document;
    std::string error;
    const auto wanted = LoadConfigFile(file, error);
    if (!wanted) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    const RegisterBlock block = EncodeRegisterBlock(*wanted);
    return RunOnHeldBlock(context, document, [&](const AdapterSession&, const RegisterBlock& held) {
        const auto changes = NoteDifference(context, document, held, block, "gateway", "file");
        const bool equal = held == block;
        document["equal"] = equal;
        if (!context.json) {
            if (equal) {
                context.out << "the gateway holds the file's settings: " << HexBytes(block) << '\n';
            } else {
                context.out << "the gateway differs from the file (gateway -> file):\n";
                PrintChanges(context, held, block, changes);
            }
        }
        return Finish(context, document, equal ? ExitCode::Success : ExitCode::Mismatch);
    });
}

std::string Help() {
    return "compare the gateway with a .cfg file; 1 when it differs";
}

std::function<ChosenCommand()> Options(CLI::App& verify) {
    // CLI11 fills the string while it parses, which is after this function has returned. The
    // string is therefore shared: the option writes through it, and the pointer copies in the
    // lambdas keep it alive until the command runs.
    auto file = std::make_shared<std::string>();
    verify.add_option("file", *file, "configuration file")->required()->type_name("FILE.cfg");
    return [file] {
        return ChosenCommand{[file](Context& context) { return VerifyGateway(context, *file); }};
    };
}

}  // namespace

extern const Command VerifyCommand{"verify", Help, Options};

}  // namespace tmv14::cli

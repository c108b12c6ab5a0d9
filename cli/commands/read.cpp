/*
 * Defines the read command, which shows the register block a gateway holds and can save it as a
 * configuration file. RunOnHeldBlock supplies the session and the block; the lambda prints first,
 * then decodes and saves if a path was given.
 */
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/command_output.h"
#include "cli/commands/command.h"
#include "cli/gateway_command.h"
#include "model/config_file.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// Words a failed save for the user, naming the path for the known reasons and falling back on the
// error's own message for Other.
std::string SaveProblem(const std::filesystem::path& path, const SaveError& error) {
    switch (error.reason) {
        case SaveFailure::FolderMissing:
            return path.string() + ": the folder does not exist";
        case SaveFailure::PermissionDenied:
            return path.string() + ": permission denied";
        case SaveFailure::ReadOnly:
            return path.string() + ": the file system is mounted read-only";
        case SaveFailure::NotRegularFile:
            return path.string() + ": not a regular file";
        case SaveFailure::DiskFull:
            return path.string() + ": the disk is full";
        case SaveFailure::Other:
            break;
    }
    return error.message;
}

// Prints the register block in bytes and words; with `saveTo`, also saves them as a .cfg the dialog
// opens to the same settings.
ExitCode ReadGateway(Context& context, const std::optional<std::filesystem::path>& saveTo) {
    json document;
    return RunOnHeldBlock(
        context, document, [&](const AdapterSession& session, const RegisterBlock& held) {
            // Comes ahead of the save so that the registers are reported even when the file cannot
            // be written.
            document["registers"] = BlockJson(held, context.language);
            if (!context.json) {
                context.out << "gateway " << AddressText(session.Gateway()) << '\n';
                PrintBlock(context, held);
            }
            if (saveTo) {
                // The settings as the dialog shows them right after a Read on a fresh start.
                GatewayConfig config;
                DecodeRegisterBlock(held, config);
                SaveError error;
                // A failed save turns the whole command into a FileError, although the read itself
                // worked.
                if (!SaveConfigFile(*saveTo, config, error)) {
                    return Finish(context, document, ExitCode::FileError,
                                  SaveProblem(*saveTo, error));
                }
                document["saved"] = saveTo->string();
            }
            return Finish(context, document, ExitCode::Success);
        });
}

std::string Help() {
    return "print " + RegisterBlockText() + " in bytes and in words";
}

std::function<ChosenCommand()> Options(CLI::App& read) {
    // CLI11 stores the name here during parsing, after Options has returned, so the string is
    // shared with the lambda.
    auto saveTo = std::make_shared<std::string>();
    CLI::Option* save = read.add_option("--save", *saveTo, "also save the settings as a .cfg file")
                            ->type_name("FILE.cfg");
    const auto run = [saveTo, save](Context& context) {
        // Tells an empty name from an absent option: the first is refused before any connection is
        // made, the second means a read without saving.
        if (save->count() > 0 && saveTo->empty()) {
            return RefuseOption("--save needs a file name");
        }
        return ReadGateway(context, save->count() > 0
                                        ? std::optional<std::filesystem::path>(*saveTo)
                                        : std::nullopt);
    };
    return [run] { return ChosenCommand{run}; };
}

}  // namespace

// extern gives the const external linkage, which the table of commands relies on.
extern const Command ReadCommand{"read", Help, Options};

}  // namespace tmv14::cli

/*
 * Defines the decode command, which turns hex strings into a register block and shows it as JSON
 * or text without using an adapter. Options binds the strings to a shared vector that the command
 * reads when it runs.
 */
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/command_output.h"
#include "cli/commands/command.h"
#include "model/number_text.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// The codec without an adapter: four register bytes in hex to words.
ExitCode DecodeBytes(Context& context, const std::vector<std::string>& bytes) {
    json document;
    std::uint8_t values[RegisterBlockSize] = {};
    // Checked before the loop, which would otherwise write past the end of `values` when given too
    // many strings.
    if (bytes.size() != RegisterBlockSize) {
        return Finish(context, document, ExitCode::Usage,
                      "decode takes four bytes " + RegisterByteNames());
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Base 16 applies without a prefix, so "20" is 32. A string that fails to parse stops the
        // command before any output.
        const auto value = ParseNumber<std::uint8_t>(bytes[i], 16);
        if (!value) {
            return Finish(context, document, ExitCode::Usage,
                          "'" + bytes[i] + "' is not a byte in hex (00 to FF)");
        }
        values[i] = *value;
    }
    const RegisterBlock block = BlockOfBytes(values);
    document["registers"] = BlockJson(block, context.language);
    if (!context.json) {
        PrintBlock(context, block);
    }
    return Finish(context, document, ExitCode::Success);
}

std::string Help() {
    return "four register bytes in words, offline";
}

std::function<ChosenCommand()> Options(CLI::App& decode) {
    // Shared ownership keeps the vector alive from parsing, when CLI11 fills it, until the command
    // runs.
    auto bytes = std::make_shared<std::vector<std::string>>();
    decode.add_option("bytes", *bytes, RegisterBlockText(" to ") + " in hex")
        ->required()
        ->expected(RegisterBlockSize)
        ->type_name(RegisterByteNames());
    return [bytes] {
        return ChosenCommand{[bytes](Context& context) { return DecodeBytes(context, *bytes); }};
    };
}

}  // namespace

extern const Command DecodeCommand{"decode", Help, Options};

}  // namespace tmv14::cli

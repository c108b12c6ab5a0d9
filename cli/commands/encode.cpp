#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/command_output.h"
#include "cli/commands/command.h"
#include "cli/config_input.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// Function 2's registers, as the output names them when no form chose their bytes.
std::string Function2Registers() {
    return "registers " + std::to_string(Function2FirstRegister) + " and " +
           std::to_string(Function2FirstRegister + 1);
}

// The codec without an adapter: settings forms to the four register bytes.
ExitCode EncodeForms(Context& context, const std::string& function1Form,
                     const std::optional<std::string>& function2Form) {
    json document;
    std::string error;
    const auto config = ParseForms(function1Form, function2Form, error);
    if (!config) {
        return Finish(context, document, ExitCode::Usage, error);
    }
    RegisterBlock block = EncodeRegisterBlock(*config);
    // Without a Function 2 form there is nothing to say for Function 2: its bytes stay zero,
    // and the output says they were not chosen rather than decode them as a setting.
    const bool function2Left = !function2Form && !IsTwoButtonMode(config->function1.modeIndex);
    if (!function2Form) {
        block.mode2 = block.target2 = 0;
    }
    document["registers"] = BlockJson(block, context.language);
    document["function2Given"] = function2Form.has_value();
    if (!context.json) {
        PrintBlock(context, block,
                   function2Left ? std::optional<std::string>("not given (no --f2); " +
                                                              Function2Registers() + " are 00 00")
                                 : std::nullopt);
    }
    return Finish(context, document, ExitCode::Success);
}

std::string Help() {
    return "settings forms to register bytes, offline";
}

std::function<ChosenCommand()> Options(CLI::App& encode) {
    struct Given {
        std::string f1, f2;
    };
    auto given = std::make_shared<Given>();
    encode.add_option("--f1", given->f1, "Function 1 settings")->required()->type_name("SETTINGS");
    CLI::Option* f2 =
        encode.add_option("--f2", given->f2, "Function 2 settings (without it: 00 00)")
            ->type_name("SETTINGS");
    const auto run = [given, f2](Context& context) {
        return EncodeForms(context, given->f1,
                           f2->count() > 0 ? std::optional(given->f2) : std::nullopt);
    };
    return [run] { return ChosenCommand{run}; };
}

}  // namespace

extern const Command EncodeCommand{"encode", Help, Options};

}  // namespace tmv14::cli

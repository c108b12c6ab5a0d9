/*
 * Gives a command's results as a JSON document or as lines of text, both worded by DescribeBlock.
 * The JSON helpers only build values or fill the document, and nothing of it is seen until Finish
 * writes it out, so Finish must come last and once. The Print functions write to the output at
 * once and do not look at the JSON setting; choosing between the two is up to the caller.
 */
#include "cli/command_output.h"

#include "link/reports.h"
#include "model/terminal_text.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

json FunctionJson(const FunctionWords& words) {
    // Scene and form start as null so that their keys are present even when there is no value.
    json function = {{"code", words.code}, {"mode", words.mode},     {"unused", words.unused},
                     {"scene", nullptr},   {"target", words.target}, {"form", nullptr}};
    if (words.scene) {
        function["scene"] = *words.scene;
    }
    if (!words.form.empty()) {
        function["form"] = words.form;
    }
    return function;
}

std::string FunctionLine(const FunctionWords& words) {
    // The mode text already says that the function is unused; its target would add only a "-".
    if (words.unused) {
        return words.mode;
    }
    std::string line = words.mode;
    if (words.scene) {
        line += ", " + words.SceneText();
    }
    return line + ", " + words.target;
}

}  // namespace

// With JSON the message goes into the document and nothing to `err`; otherwise only a message that
// is not empty is printed. The code comes back unchanged, so a command can end with `return
// Finish(...)`. The `false` given to dump leaves non-ASCII letters, such as those of German mode
// names, unescaped.
ExitCode Finish(Context& context, json& document, ExitCode code, const std::string& message) {
    if (context.json) {
        document["exitCode"] = static_cast<int>(code);
        if (!message.empty()) {
            document["error"] = message;
        }
        // A file name need not be UTF-8: its stray bytes show as U+FFFD, not as a crash.
        context.out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
    } else if (!message.empty()) {
        context.err << "tmv14ctl: " << EscapeForTerminal(message, std::string::npos) << '\n';
    }
    return code;
}

ExitCode Finish(Context& context, json& document, const Failure& failure) {
    return Finish(context, document, failure.code, failure.message);
}

json BlockJson(const RegisterBlock& block, int language) {
    const BlockWords words = DescribeBlock(block, language);
    return {{"bytes", RegisterBytes(block)},
            {"hex", HexBytes(block)},
            {"function1", FunctionJson(words.function1)},
            {"function2", FunctionJson(words.function2)}};
}

void PrintBlock(Context& context, const RegisterBlock& block,
                const std::optional<std::string>& function2) {
    const BlockWords words = DescribeBlock(block, context.language);
    // `function2`, when given, replaces only the words for Function 2; the hex bytes still show
    // what the block holds.
    context.out << RegisterBlockText() << ": " << HexBytes(block) << '\n'
                << "Function 1: " << FunctionLine(words.function1) << '\n'
                << "Function 2: " << function2.value_or(FunctionLine(words.function2)) << '\n';
}

std::string BlockLine(const RegisterBlock& block, int language) {
    const BlockWords words = DescribeBlock(block, language);
    return "Function 1: " + FunctionLine(words.function1) +
           "; Function 2: " + FunctionLine(words.function2);
}

json ChangesJson(const std::vector<FieldChange>& changes) {
    // Made an array explicitly, so that no changes give [] and not null.
    json list = json::array();
    for (const FieldChange& change : changes) {
        list.push_back({{"field", change.field}, {"old", change.before}, {"new", change.after}});
    }
    return list;
}

void PrintChanges(Context& context, const RegisterBlock& before, const RegisterBlock& after,
                  const std::vector<FieldChange>& changes) {
    // `changes` is printed as given and not worked out again, so it must come from comparing these
    // same two blocks in this order.
    context.out << RegisterBlockText() << ": " << HexBytes(before) << " -> " << HexBytes(after)
                << '\n';
    if (changes.empty()) {
        context.out << "  no difference\n";
    }
    for (const FieldChange& change : changes) {
        context.out << "  " << change.field << ": " << change.before << " -> " << change.after
                    << '\n';
    }
}

std::vector<FieldChange> NoteDifference(Context& context, json& document, const RegisterBlock& held,
                                        const RegisterBlock& wanted, const char* heldKey,
                                        const char* wantedKey) {
    // `held` is the old side and `wanted` the new one. The two keys must differ, or the second
    // block would replace the first in the document. The list is returned so that the caller can
    // print or test it without comparing again.
    auto changes = CompareBlocks(held, wanted, context.language);
    document[heldKey] = BlockJson(held, context.language);
    document[wantedKey] = BlockJson(wanted, context.language);
    document["changes"] = ChangesJson(changes);
    return changes;
}

void AddGateway(json& document, I2cAddress gateway) {
    // The address is stored twice: as its plain value and in the form AddressByte gives.
    document["address"] = gateway.Value();
    document["addressByte"] = AddressByte(gateway);
}

}  // namespace tmv14::cli

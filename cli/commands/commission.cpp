#include <memory>
#include <optional>
#include <string>

#include "cli/commands/command.h"
#include "cli/commission.h"

namespace tmv14::cli {
namespace {

std::string Help() {
    return "write and verify a .cfg on one gateway after another, until Ctrl-C";
}

std::function<ChosenCommand()> Options(CLI::App& commission) {
    struct Given {
        std::string file;
        int count = 0;
        bool strict = false;
    };
    auto given = std::make_shared<Given>();
    commission.add_option("file", given->file, "configuration file")
        ->required()
        ->type_name("FILE.cfg");
    CLI::Option* count =
        commission.add_option("--count", given->count, "stop after N adapters")->type_name("N");
    commission.add_flag("--strict", given->strict, StrictHelp());
    const auto run = [given, count](Context& context) {
        return Commission(context, given->file,
                          count->count() > 0 ? std::optional(given->count) : std::nullopt,
                          given->strict);
    };
    return [run, given, count] {
        ChosenCommand chosen{run, true};
        if (count->count() > 0 && given->count < 1) {
            chosen.refused = "--count: N must be 1 or more";
        }
        return chosen;
    };
}

}  // namespace

extern const Command CommissionCommand{"commission", Help, Options};

}  // namespace tmv14::cli

/*
 * Defines the commission command: its options, the rules on combining them, and the choice between
 * one file for successive gateways and a plan. Options registers them with CLI11 and returns a
 * function that, after parsing, checks the combination and packs up what to run.
 */
#include <memory>
#include <optional>
#include <string>

#include "cli/commands/command.h"
#include "cli/commission.h"

namespace tmv14::cli {
namespace {

std::string Help() {
    return "write and verify a .cfg on one gateway after another, until Ctrl-C; or each row of "
           "a plan in turn";
}

std::function<ChosenCommand()> Options(CLI::App& commission) {
    struct Given {
        std::string file;
        int count = 0;
        bool strict = false;
        std::string plan;
        std::string record;
    };
    // Shared because CLI11 writes into these fields after Options has returned; the lambdas hold
    // copies of the pointer to keep them alive.
    auto given = std::make_shared<Given>();
    CLI::Option* file =
        commission.add_option("file", given->file, "configuration file")->type_name("FILE.cfg");
    CLI::Option* count =
        commission.add_option("--count", given->count, "stop after N adapters")->type_name("N");
    commission.add_flag("--strict", given->strict, StrictHelp());
    CLI::Option* plan =
        commission
            .add_option("--plan", given->plan,
                        "a CSV of gateways (label, config, address) to commission in its order")
            ->type_name("PLAN.csv");
    CLI::Option* record =
        commission
            .add_option("--record", given->record,
                        "keep a row per gateway in this CSV, and go on where it ends")
            ->type_name("RECORD.csv");
    // count() on an option tells whether it was given at all, so an absent --count or --record is
    // passed on as nullopt and not as 0 or an empty name.
    const auto run = [given, count, plan, record](Context& context) {
        if (plan->count() > 0) {
            return CommissionPlan(
                context, given->plan,
                record->count() > 0 ? std::optional(given->record) : std::nullopt);
        }
        return Commission(context, given->file,
                          count->count() > 0 ? std::optional(given->count) : std::nullopt,
                          given->strict);
    };
    return [run, given, file, count, plan, record] {
        // The `true` marks the command as one that writes to the gateway.
        ChosenCommand chosen{run, true};
        // The first rule that matches gives the message: --count 0 with a plan is told that a plan
        // sets the number, while --count 0 with a file is told that N must be 1 or more.
        if (file->count() > 0 && plan->count() > 0) {
            chosen.refused = "commission: a FILE.cfg or --plan, not both";
        } else if (file->count() == 0 && plan->count() == 0) {
            chosen.refused = "commission: name a FILE.cfg, or a plan with --plan PLAN.csv";
        } else if (plan->count() > 0 && count->count() > 0) {
            chosen.refused = "--count: a plan has as many gateways as rows";
        } else if (record->count() > 0 && plan->count() == 0) {
            chosen.refused = "--record: only a plan is recorded; name it with --plan PLAN.csv";
        } else if (count->count() > 0 && given->count < 1) {
            chosen.refused = "--count: N must be 1 or more";
        }
        return chosen;
    };
}

}  // namespace

// A const at namespace scope is local to its source file by default; extern lets the command list
// refer to it.
extern const Command CommissionCommand{"commission", Help, Options};

}  // namespace tmv14::cli

/*
 * Writes settings to a gateway, from a configuration file or from settings forms. Options collects
 * the command line into a WriteRequest, and WriteGateway turns that into a GatewayConfig before it
 * connects, so bad input never reaches the gateway. With the held registers at hand it fills in a
 * missing Function 2, encodes the block and notes the difference. The last step is either a
 * recorded dry run or the confirmed, checked write, and both report through the same JSON
 * document.
 */
#include "cli/commands/write.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <variant>

#include "cli/adapter_session.h"
#include "cli/command_output.h"
#include "cli/commands/command.h"
#include "cli/config_input.h"
#include "cli/dry_run.h"
#include "cli/gateway_command.h"
#include "cli/settings_forms.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// The reports in `document`; in text, every step the write would take.
void ShowDryRun(Context& context, json& document, const std::vector<DryRunStep>& steps) {
    // Set before the loop, so that a write without a Send step still yields an empty list and not
    // a missing field. Steps of other kinds appear in the text output only.
    document["reports"] = json::array();
    for (const DryRunStep& step : steps) {
        if (step.kind == DryRunStep::Kind::Send) {
            document["reports"].push_back(HexBytes(step.report));
        }
    }
    if (context.json) {
        return;
    }
    context.out << "dry run: nothing written; the write would go:\n";
    for (const DryRunStep& step : steps) {
        context.out << "  " << StepText(step) << '\n';
    }
}

// The settings `request` asks for, read before the gateway is touched; or why the write ends.
std::variant<GatewayConfig, Failure> RequestedSettings(Context& context,
                                                       const WriteRequest& request) {
    std::string error;
    // A file takes precedence over the forms. Failures come back as values and not through Finish,
    // so that WriteGateway alone reports them.
    if (request.file) {
        if (auto loaded = LoadConfigForWrite(context, *request.file, request.strict, error)) {
            return *loaded;
        }
        return Failure{ExitCode::FileError, error};
    }
    if (auto parsed =
            ParseForms(request.function1Form.value_or(""), request.function2Form, error)) {
        return *parsed;
    }
    return Failure{ExitCode::Usage, error};
}

// Gives `wanted` the Function 2 that `held` holds; refused when a one-button Function 1 leaves
// Function 2 in use and it holds no mode.
std::optional<Failure> KeepHeldFunction2(const RegisterBlock& held, GatewayConfig& wanted) {
    GatewayConfig heldConfig;
    DecodeRegisterBlock(held, heldConfig);
    // The held Function 2 replaces the wanted one as a whole, before the check below, so `wanted`
    // has changed even when the request is refused. With a two-button Function 1 the held mode
    // index is not looked at.
    wanted.function2 = heldConfig.function2;
    if (!IsTwoButtonMode(wanted.function1.modeIndex) &&
        !ModeOfIndex(heldConfig.function2.modeIndex, Function2ModeOffset)) {
        return Failure{ExitCode::Usage,
                       "the gateway's Function 2 holds no mode to keep; give --f2 SETTINGS"};
    }
    return std::nullopt;
}

// write --dry-run: the reports of the write recorded and shown, nothing sent.
ExitCode FinishDryRun(Context& context, json& document, const AdapterSession& session,
                      const RegisterBlock& block) {
    // The recording adapter goes through WriteRegisterBlock with the session's own handle and
    // address, so the steps shown come from the write code itself and not from a separate
    // description of it.
    DryRunAdapter dryRun(context.adapter);
    WriteRegisterBlock(dryRun, session.Handle(), session.Gateway(), block);
    ShowDryRun(context, document, dryRun.Steps());
    return Finish(context, document, ExitCode::Success);
}

// Writes `block` and reads it back, once the user agreed and unless a stop came first.
ExitCode FinishWrite(Context& context, json& document, const AdapterSession& session,
                     const RegisterBlock& block) {
    if (context.confirmWrite && !context.confirmWrite(session.Gateway())) {
        return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
    }
    // Asked after the confirmation, because the stop may have come while the question was waiting.
    // This is the last point at which a stop keeps the gateway unchanged.
    if (StopAsked(context)) {
        return Finish(context, document, InterruptedFailure());
    }
    const WriteOutcome outcome =
        WriteWholly(context.adapter, session.Handle(), session.Gateway(), block);
    // The Failure stands for success too, with the code Success, so one value serves the outcome
    // name, the message and the exit code.
    const Failure failure = WriteFailure(outcome);
    document["outcome"] = OutcomeName(failure.code);
    if (failure.code == ExitCode::Success && !context.json) {
        context.out << "written and verified\n";
    }
    // A stop that arrives during the write does not change the exit code: the result of the write
    // still counts, and the user is only told that the stop was seen.
    if (StopAsked(context)) {
        context.err << "tmv14ctl: stopped once the write had been sent and checked\n";
    }
    return Finish(context, document, failure);
}

}  // namespace

ExitCode WriteGateway(Context& context, const WriteRequest& request) {
    json document = {{"dryRun", request.dryRun}};
    auto requested = RequestedSettings(context, request);
    if (const auto* failure = std::get_if<Failure>(&requested)) {
        return Finish(context, document, *failure);
    }
    // A reference into `requested`, because the lambda below may still change Function 2 in place
    // before the block is encoded.
    GatewayConfig& wanted = std::get<GatewayConfig>(requested);
    return RunOnHeldBlock(
        context, document, [&](const AdapterSession& session, const RegisterBlock& held) {
            // Only a request made of a Function 1 form alone takes this path; a file brings both
            // functions. It has to come before the encoding, or the block would carry the wrong
            // Function 2.
            if (!request.file && !request.function2Form) {
                if (const auto failure = KeepHeldFunction2(held, wanted)) {
                    return Finish(context, document, *failure);
                }
            }
            const RegisterBlock block = EncodeRegisterBlock(wanted);
            const auto changes = NoteDifference(context, document, held, block, "old", "new");
            if (!context.json) {
                PrintChanges(context, held, block, changes);
            }
            return request.dryRun ? FinishDryRun(context, document, session, block)
                                  : FinishWrite(context, document, session, block);
        });
}

namespace {

std::string Help() {
    return "write settings from a .cfg file or settings forms, with a read-back check";
}

std::function<ChosenCommand()> Options(CLI::App& write) {
    struct Given {
        WriteRequest request;
        std::string file, f1, f2;
    };
    auto given = std::make_shared<Given>();
    CLI::Option* file =
        write.add_option("file", given->file, "configuration file")->type_name("FILE.cfg");
    CLI::Option* f1 =
        write.add_option("--f1", given->f1, "Function 1 settings")->type_name("SETTINGS");
    CLI::Option* f2 = write
                          .add_option("--f2", given->f2,
                                      "Function 2 settings (without it Function 2 stays as it is)")
                          ->type_name("SETTINGS");
    // The parser refuses a file together with a form, and --f2 without --f1. Giving neither source
    // is the one case left, and `run` checks for it.
    file->excludes(f1)->excludes(f2);
    f2->needs(f1);
    write.add_flag("--dry-run", given->request.dryRun,
                   "print the difference and the reports of the write, write nothing");
    write.add_flag("--strict", given->request.strict, StrictHelp());
    const auto run = [given, file, f1, f2](Context& context) {
        if (file->count() == 0 && f1->count() == 0) {
            return RefuseOption("write needs FILE.cfg or --f1 SETTINGS");
        }
        WriteRequest request = given->request;
        // The option counts decide and not the strings, so an option given with an empty value
        // still counts as given.
        if (file->count() > 0) {
            request.file = given->file;
        } else {
            request.function1Form = given->f1;
            if (f2->count() > 0) {
                request.function2Form = given->f2;
            }
        }
        return WriteGateway(context, request);
    };
    // The dry-run flag is read when this lambda is called, after parsing; read in Options itself,
    // it would still have its default.
    return [run, given] { return ChosenCommand{run, !given->request.dryRun}; };
}

}  // namespace

// A const object at namespace scope is visible only in its own source file unless it is declared
// extern.
extern const Command WriteCommand{"write", Help, Options};

}  // namespace tmv14::cli

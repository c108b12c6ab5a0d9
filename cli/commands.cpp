/*
 * Carries out list, scan, read, write, verify, decode and encode on a Context and answers each
 * with an exit code. A command fills one JSON document as it goes and hands it to Finish, printing
 * text to context.out only when context.json is false. Commands that need a gateway pass a lambda
 * to RunConnected or RunOnHeldBlock; the latter also hands over the register block the gateway
 * holds. A write compares the wanted settings with that block, then either records the steps
 * through a DryRunAdapter or confirms, checks for a stop and writes.
 */
#include "cli/commands.h"

#include <nlohmann/json.hpp>

#include <variant>

#include "cli/adapter_session.h"
#include "cli/command_output.h"
#include "cli/config_input.h"
#include "cli/dry_run.h"
#include "cli/gateway_command.h"
#include "cli/settings_forms.h"
#include "link/connection_options.h"
#include "link/reports.h"
#include "model/config_file.h"
#include "model/number_text.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// "0x3A70": a USB id as `list` shows it.
std::string IdText(std::uint32_t id) {
    return "0x" + HexDigits(id, 4);
}

// Puts the path before a fixed phrase for each reason it names; for Other, the message that came
// with the error is returned unchanged.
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
        // There is no default label, so a compiler that warns about unhandled enumerators can
        // point out a SaveFailure added later.
        case SaveFailure::Other:
            break;
    }
    return error.message;
}

// The reports in `document`; in text, every step the write would take.
void ShowDryRun(Context& context, json& document, const std::vector<DryRunStep>& steps) {
    // Created before the loop so that "reports" is an empty array, not a missing key, when no step
    // is a Send.
    document["reports"] = json::array();
    for (const DryRunStep& step : steps) {
        // Only Send steps have their report put into the JSON; steps of other kinds show up in the
        // text listing alone.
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
    // A file takes precedence: when one is given, the forms are not looked at. A file that fails
    // to load ends as FileError, forms that fail to parse as Usage, both with the text the callee
    // left in `error`.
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
    // The whole held block is decoded, but only its Function 2 is taken over; the Function 1 in
    // `wanted` stays as requested.
    GatewayConfig heldConfig;
    DecodeRegisterBlock(held, heldConfig);
    wanted.function2 = heldConfig.function2;
    // With a two-button Function 1 the copied Function 2 is accepted unchecked. Otherwise its
    // index must name a mode. `wanted` has already been changed when this refuses, so the caller
    // must end the command and not encode it.
    if (!IsTwoButtonMode(wanted.function1.modeIndex) &&
        !ModeOfIndex(heldConfig.function2.modeIndex, Function2ModeOffset)) {
        return Failure{ExitCode::Usage,
                       "the gateway's Function 2 holds no mode to keep; give --f2 SETTINGS"};
    }
    return std::nullopt;
}

// The changes from `held` to `wanted`; both blocks go into `document` under `heldKey` and
// `wantedKey`, the changes under "changes".
std::vector<FieldChange> NoteDifference(Context& context, json& document, const RegisterBlock& held,
                                        const RegisterBlock& wanted, const char* heldKey,
                                        const char* wantedKey) {
    auto changes = CompareBlocks(held, wanted, context.language);
    document[heldKey] = BlockJson(held, context.language);
    document[wantedKey] = BlockJson(wanted, context.language);
    document["changes"] = ChangesJson(changes);
    return changes;
}

// write --dry-run: the reports of the write recorded and shown, nothing sent.
ExitCode FinishDryRun(Context& context, json& document, const AdapterSession& session,
                      const RegisterBlock& block) {
    // The recording gets the session's own handle and address byte, so the steps shown are
    // addressed to the gateway that was just found.
    DryRunAdapter dryRun(context.adapter);
    WriteRegisterBlock(dryRun, session.Handle(), session.AddressByte(), block);
    ShowDryRun(context, document, dryRun.Steps());
    return Finish(context, document, ExitCode::Success);
}

// Writes `block` and reads it back, once the user agreed and unless a stop came first.
ExitCode FinishWrite(Context& context, json& document, const AdapterSession& session,
                     const RegisterBlock& block) {
    // An empty confirmWrite counts as consent, and calling an empty std::function would throw,
    // hence the test first. The question is asked with the 7-bit address, while the write below
    // takes the address byte.
    if (context.confirmWrite && !context.confirmWrite(AddressOf(session.AddressByte()))) {
        return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
    }
    // Checked after the question because the user may ask to stop while it is waiting for an
    // answer. This is the last point here where a stop keeps the registers unwritten.
    if (StopAsked(context)) {
        return Finish(context, document, InterruptedFailure());
    }
    const WriteOutcome outcome =
        WriteWholly(context.adapter, session.Handle(), session.AddressByte(), block);
    // WriteFailure also translates a good outcome, giving a Failure whose code is Success, so
    // "outcome" is noted in the document either way.
    const Failure failure = WriteFailure(outcome);
    document["outcome"] = OutcomeName(failure.code);
    if (failure.code == ExitCode::Success && !context.json) {
        context.out << "written and verified\n";
    }
    // A stop that arrives during the write changes neither the outcome nor the exit code. The note
    // goes to the error stream, in JSON mode too, which keeps it out of the document on `out`.
    if (StopAsked(context)) {
        context.err << "tmv14ctl: stopped once the write had been sent and checked\n";
    }
    return Finish(context, document, failure);
}

}  // namespace

ExitCode ListAdapters(Context& context) {
    json document = {{"adapters", json::array()}};
    for (const AttachedAdapter& attached : context.listAdapters()) {
        // Both ids start as null so that each entry has the same keys; a known id replaces the
        // null as a number. An id of 0x3A70 is therefore 14960 in JSON and "0x3A70" in text, and
        // an unknown one is null or "-".
        json entry = {{"productId", nullptr},
                      {"vendorId", nullptr},
                      {"node", attached.node},
                      {"reportSize", attached.reportSize}};
        if (attached.productId) {
            entry["productId"] = *attached.productId;
        }
        if (attached.vendorId) {
            entry["vendorId"] = *attached.vendorId;
        }
        document["adapters"].push_back(entry);
        if (!context.json) {
            context.out << "product " << (attached.productId ? IdText(*attached.productId) : "-")
                        << "  vendor " << (attached.vendorId ? IdText(*attached.vendorId) : "-")
                        << "  " << attached.node << "  report size " << attached.reportSize << '\n';
        }
    }
    // Finding nothing is not a failure: the line is printed and the command still ends with
    // Success.
    if (!context.json && document["adapters"].empty()) {
        context.out << (context.onBus ? "no I2C bus\n" : "no adapter attached\n");
    }
    return Finish(context, document, ExitCode::Success);
}

ExitCode ScanGateway(Context& context) {
    json document;
    // The lambda runs with a session on the gateway, so all that is left to do here is print its
    // address in text mode.
    return RunConnected(context, document, [&](const AdapterSession& session) {
        if (!context.json) {
            context.out << AddressText(AddressOf(session.AddressByte())) << '\n';
        }
        return Finish(context, document, ExitCode::Success);
    });
}

ExitCode ReadGateway(Context& context, const std::optional<std::filesystem::path>& saveTo) {
    json document;
    return RunOnHeldBlock(
        context, document, [&](const AdapterSession& session, const RegisterBlock& held) {
            // Noted and printed before the save is tried, so a save that fails ends with FileError
            // but the registers read are still shown.
            document["registers"] = BlockJson(held, context.language);
            if (!context.json) {
                context.out << "gateway " << AddressText(AddressOf(session.AddressByte())) << '\n';
                PrintBlock(context, held);
            }
            if (saveTo) {
                // The settings as the dialog shows them right after a Read on a fresh start.
                GatewayConfig config;
                DecodeRegisterBlock(held, config);
                SaveError error;
                if (!SaveConfigFile(*saveTo, config, error)) {
                    return Finish(context, document, ExitCode::FileError,
                                  SaveProblem(*saveTo, error));
                }
                // Set only after the file has been written, so the key's presence means the save
                // succeeded.
                document["saved"] = saveTo->string();
            }
            return Finish(context, document, ExitCode::Success);
        });
}

ExitCode WriteGateway(Context& context, const WriteRequest& request) {
    json document = {{"dryRun", request.dryRun}};
    // Settled before RunOnHeldBlock, so a file or form that is refused ends the command without a
    // connection being made.
    auto requested = RequestedSettings(context, request);
    if (const auto* failure = std::get_if<Failure>(&requested)) {
        return Finish(context, document, *failure);
    }
    // A reference into `requested`, not a copy: the lambda may still fill in Function 2 through
    // it, and `requested` has to outlive the call below.
    GatewayConfig& wanted = std::get<GatewayConfig>(requested);
    return RunOnHeldBlock(
        context, document, [&](const AdapterSession& session, const RegisterBlock& held) {
            // A file brings settings for both functions; only forms without a Function 2 form
            // leave it to the gateway.
            if (!request.file && !request.function2Form) {
                if (const auto failure = KeepHeldFunction2(held, wanted)) {
                    return Finish(context, document, *failure);
                }
            }
            // Encoded only now, because Function 2 may have come from the held block just above.
            const RegisterBlock block = EncodeRegisterBlock(wanted);
            const auto changes = NoteDifference(context, document, held, block, "old", "new");
            if (!context.json) {
                PrintChanges(context, held, block, changes);
            }
            // `changes` serves the output only. An empty list does not cut the command short: the
            // block is still written, or its steps still recorded.
            return request.dryRun ? FinishDryRun(context, document, session, block)
                                  : FinishWrite(context, document, session, block);
        });
}

ExitCode VerifyGateway(Context& context, const std::filesystem::path& file) {
    json document;
    std::string error;
    // The file is loaded and encoded before connecting, so one that cannot be read ends as
    // FileError with no gateway needed.
    const auto wanted = LoadConfigFile(file, error);
    if (!wanted) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    const RegisterBlock block = EncodeRegisterBlock(*wanted);
    return RunOnHeldBlock(context, document, [&](const AdapterSession&, const RegisterBlock& held) {
        const auto changes = NoteDifference(context, document, held, block, "gateway", "file");
        // The verdict rests on the encoded register bytes, not on the list of changes, so two
        // settings that encode to the same bytes count as equal.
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

ExitCode DecodeBytes(Context& context, const std::vector<std::string>& bytes) {
    json document;
    std::uint8_t values[RegisterBlockSize] = {};
    // The count has to be right before the loop, which stores one value per string into an array
    // of RegisterBlockSize.
    if (bytes.size() != RegisterBlockSize) {
        return Finish(context, document, ExitCode::Usage,
                      "decode takes four bytes " + RegisterByteNames());
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Read as base 16 with or without letters: "1F" gives 31 and "10" gives 16. The first
        // string that does not parse ends the command and is quoted in the message.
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
    // Zeroed for a two-button Function 1 as well, though function2Left is false then and no note
    // replaces Function 2's text. This must come before BlockJson and PrintBlock, so that both
    // show the final bytes.
    if (!function2Form) {
        block.mode2 = block.target2 = 0;
    }
    document["registers"] = BlockJson(block, context.language);
    document["function2Given"] = function2Form.has_value();
    if (!context.json) {
        PrintBlock(context, block,
                   function2Left ? std::optional<std::string>(
                                       "not given (no --f2); registers 10 and 11 are 00 00")
                                 : std::nullopt);
    }
    return Finish(context, document, ExitCode::Success);
}

}  // namespace tmv14::cli

#include "cli/commands.h"

#include <nlohmann/json.hpp>

#include "cli/adapter_session.h"
#include "cli/command_output.h"
#include "cli/config_input.h"
#include "cli/dry_run.h"
#include "cli/words.h"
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

// The registers of the gateway behind `session`, its address noted in `document`; or why not.
std::optional<Failure> ReadHeldBlock(Context& context, const AdapterSession& session,
                                     json& document, RegisterBlock& held) {
    if (auto failure =
            ConnectFailure(session.Result().outcome, context.scanRange, StopAsked(context))) {
        return failure;
    }
    AddGateway(document, session.AddressByte());
    const auto block = ReadRegisterBlock(context.adapter, session.Handle(), session.AddressByte());
    if (!block) {
        if (context.adapter.AdapterGone(session.Handle())) {
            return AdapterLostFailure();
        }
        // A stop signal cuts a wait for a reply short.
        if (StopAsked(context)) {
            return InterruptedFailure();
        }
        return Failure{ExitCode::ReadFailed, "the gateway's registers could not be read"};
    }
    held = *block;
    return std::nullopt;
}

// The reports in `document`; in text, every step the write would take.
void ShowDryRun(Context& context, json& document, const std::vector<DryRunStep>& steps) {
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

}  // namespace

ExitCode ListAdapters(Context& context) {
    json document = {{"adapters", json::array()}};
    for (const AttachedAdapter& attached : context.listAdapters()) {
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
    if (!context.json && document["adapters"].empty()) {
        context.out << (context.onBus ? "no I2C bus\n" : "no adapter attached\n");
    }
    return Finish(context, document, ExitCode::Success);
}

ExitCode ScanGateway(Context& context) {
    json document;
    const AdapterSession session(context);
    if (const auto failure =
            ConnectFailure(session.Result().outcome, context.scanRange, StopAsked(context))) {
        return Finish(context, document, failure->code, failure->message);
    }
    AddGateway(document, session.AddressByte());
    if (!context.json) {
        context.out << AddressText(session.AddressByte() >> 1) << '\n';
    }
    return Finish(context, document, ExitCode::Success);
}

ExitCode ReadGateway(Context& context, const std::optional<std::filesystem::path>& saveTo) {
    json document;
    const AdapterSession session(context);
    RegisterBlock held;
    if (const auto failure = ReadHeldBlock(context, session, document, held)) {
        return Finish(context, document, failure->code, failure->message);
    }
    document["registers"] = BlockJson(held, context.language);
    if (!context.json) {
        context.out << "gateway " << AddressText(session.AddressByte() >> 1) << '\n';
        PrintBlock(context, held);
    }
    if (saveTo) {
        // The settings as the dialog shows them right after a Read on a fresh start.
        GatewayConfig config;
        DecodeRegisterBlock(held, config);
        SaveError error;
        if (!SaveConfigFile(*saveTo, config, error)) {
            return Finish(context, document, ExitCode::FileError, SaveProblem(*saveTo, error));
        }
        document["saved"] = saveTo->string();
    }
    return Finish(context, document, ExitCode::Success);
}

ExitCode WriteGateway(Context& context, const WriteRequest& request) {
    json document = {{"dryRun", request.dryRun}};
    std::string error;
    // Checked before the gateway is touched.
    std::optional<GatewayConfig> wanted;
    if (request.file) {
        std::vector<std::string> outside;
        wanted = LoadConfigFile(*request.file, error, &outside);
        if (!wanted) {
            return Finish(context, document, ExitCode::FileError, error);
        }
        if (const auto refused = TellOutside(context, *request.file, outside, request.strict)) {
            return Finish(context, document, ExitCode::FileError, *refused);
        }
    } else {
        wanted = ParseForms(request.function1Form.value_or(""), request.function2Form, error);
        if (!wanted) {
            return Finish(context, document, ExitCode::Usage, error);
        }
    }

    const AdapterSession session(context);
    RegisterBlock held;
    if (const auto failure = ReadHeldBlock(context, session, document, held)) {
        return Finish(context, document, failure->code, failure->message);
    }
    if (!request.file && !request.function2Form) {
        // Without a Function 2 form, Function 2 stays as the gateway holds it.
        GatewayConfig heldConfig;
        DecodeRegisterBlock(held, heldConfig);
        wanted->function2 = heldConfig.function2;
        if (!IsTwoButtonMode(wanted->function1.modeIndex) &&
            !ModeOfIndex(heldConfig.function2.modeIndex, Function2ModeOffset)) {
            return Finish(context, document, ExitCode::Usage,
                          "the gateway's Function 2 holds no mode to keep; give --f2 SETTINGS");
        }
    }
    const RegisterBlock block = EncodeRegisterBlock(*wanted);
    const auto changes = CompareBlocks(held, block, context.language);
    document["old"] = BlockJson(held, context.language);
    document["new"] = BlockJson(block, context.language);
    document["changes"] = ChangesJson(changes);
    if (!context.json) {
        PrintChanges(context, held, block, changes);
    }

    if (request.dryRun) {
        DryRunAdapter dryRun(context.adapter);
        WriteRegisterBlock(dryRun, session.Handle(), session.AddressByte(), block);
        ShowDryRun(context, document, dryRun.Steps());
        return Finish(context, document, ExitCode::Success);
    }

    if (context.confirmWrite && !context.confirmWrite(session.AddressByte() >> 1)) {
        return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
    }
    if (StopAsked(context)) {
        const Failure failure = InterruptedFailure();
        return Finish(context, document, failure.code, failure.message);
    }
    const WriteOutcome outcome =
        WriteWholly(context.adapter, session.Handle(), session.AddressByte(), block);
    const Failure failure = WriteFailure(outcome);
    document["outcome"] = OutcomeName(failure.code);
    if (failure.code == ExitCode::Success && !context.json) {
        context.out << "written and verified\n";
    }
    if (StopAsked(context)) {
        context.err << "tmv14ctl: stopped once the write had been sent and checked\n";
    }
    return Finish(context, document, failure.code, failure.message);
}

ExitCode VerifyGateway(Context& context, const std::filesystem::path& file) {
    json document;
    std::string error;
    const auto wanted = LoadConfigFile(file, error);
    if (!wanted) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    const AdapterSession session(context);
    RegisterBlock held;
    if (const auto failure = ReadHeldBlock(context, session, document, held)) {
        return Finish(context, document, failure->code, failure->message);
    }
    const RegisterBlock block = EncodeRegisterBlock(*wanted);
    const auto changes = CompareBlocks(held, block, context.language);
    const bool equal = held == block;
    document["equal"] = equal;
    document["gateway"] = BlockJson(held, context.language);
    document["file"] = BlockJson(block, context.language);
    document["changes"] = ChangesJson(changes);
    if (!context.json) {
        if (equal) {
            context.out << "the gateway holds the file's settings: " << HexBytes(block) << '\n';
        } else {
            context.out << "the gateway differs from the file (gateway -> file):\n";
            PrintChanges(context, held, block, changes);
        }
    }
    return Finish(context, document, equal ? ExitCode::Success : ExitCode::Mismatch);
}

ExitCode DecodeBytes(Context& context, const std::vector<std::string>& bytes) {
    json document;
    std::uint8_t values[RegisterBlockSize] = {};
    if (bytes.size() != RegisterBlockSize) {
        return Finish(context, document, ExitCode::Usage,
                      "decode takes four bytes " + RegisterByteNames());
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto value = ParseNumber<std::uint8_t>(bytes[i], 16);
        if (!value) {
            return Finish(context, document, ExitCode::Usage,
                          "'" + bytes[i] + "' is not a byte in hex (00 to FF)");
        }
        values[i] = *value;
    }
    const RegisterBlock block{values[0], values[1], values[2], values[3]};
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

#include "cli/commands.h"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

#include "cli/dry_run.h"
#include "cli/terminal_text.h"
#include "cli/words.h"
#include "link/connect.h"
#include "link/reports.h"
#include "link/transactions.h"
#include "model/config_file.h"
#include "model/hex_text.h"
#include "model/register_codec.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

std::string Hex(unsigned value, int digits) {
    return "0x" + HexDigits(value, digits);
}

// Ends a command: the JSON document in JSON mode, the message on the error stream otherwise.
ExitCode Finish(Context& context, json& document, ExitCode code, const std::string& message = {}) {
    if (context.json) {
        document["exitCode"] = static_cast<int>(code);
        if (!message.empty()) {
            document["error"] = message;
        }
        context.out << document.dump(2) << '\n';
    } else if (!message.empty()) {
        context.err << "tmv14ctl: " << EscapeForTerminal(message, std::string::npos) << '\n';
    }
    return code;
}

json FunctionJson(const FunctionWords& words) {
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

json BlockJson(const RegisterBlock& block, int language) {
    const BlockWords words = DescribeBlock(block, language);
    return {{"bytes", {block.mode1, block.target1, block.mode2, block.target2}},
            {"hex", HexBytes(block)},
            {"function1", FunctionJson(words.function1)},
            {"function2", FunctionJson(words.function2)}};
}

std::string FunctionLine(const FunctionWords& words) {
    if (words.unused) {
        return words.mode;
    }
    std::string line = words.mode;
    if (words.scene) {
        line += ", " + words.SceneText();
    }
    return line + ", " + words.target;
}

// `function2`, when given, stands in place of what Function 2's bytes say.
void PrintBlock(Context& context, const RegisterBlock& block,
                const std::optional<std::string>& function2 = std::nullopt) {
    const BlockWords words = DescribeBlock(block, context.language);
    context.out << "registers 8-11: " << HexBytes(block) << '\n'
                << "Function 1: " << FunctionLine(words.function1) << '\n'
                << "Function 2: " << function2.value_or(FunctionLine(words.function2)) << '\n';
}

json ChangesJson(const std::vector<FieldChange>& changes) {
    json list = json::array();
    for (const FieldChange& change : changes) {
        list.push_back({{"field", change.field}, {"old", change.before}, {"new", change.after}});
    }
    return list;
}

void PrintChanges(Context& context, const RegisterBlock& before, const RegisterBlock& after,
                  const std::vector<FieldChange>& changes) {
    context.out << "registers 8-11: " << HexBytes(before) << " -> " << HexBytes(after) << '\n';
    if (changes.empty()) {
        context.out << "  no difference\n";
    }
    for (const FieldChange& change : changes) {
        context.out << "  " << change.field << ": " << change.before << " -> " << change.after
                    << '\n';
    }
}

// A scan that goes on until the user asks to stop.
ScanProgress UntilStopped(const volatile std::sig_atomic_t* stop) {
    return [stop](int) { return !stop || !*stop; };
}

bool StopAsked(const Context& context) {
    return context.stop && *context.stop;
}

// The register write and its read-back, with Ctrl-C and SIGTERM held until both are done: cut
// short, the gateway could keep settings that nobody checked.
WriteOutcome WriteWholly(Adapter& adapter, AdapterHandle handle, std::uint8_t addressByte,
                         const RegisterBlock& block) {
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, &previous);
    const WriteOutcome outcome = WriteRegisterBlock(adapter, handle, addressByte, block);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return outcome;
}

// An opened adapter; closed when the command ends, whatever the outcome.
class Connection {
public:
    explicit Connection(Context& context)
        : adapter_(context.adapter),
          result_(ConnectGateway(adapter_, UntilStopped(context.stop), context.scanRange)) {}
    ~Connection() { adapter_.CloseAdapter(result_.handle); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const ConnectResult& Result() const { return result_; }
    AdapterHandle Handle() const { return result_.handle; }
    std::uint8_t AddressByte() const { return result_.gatewayAddress; }

private:
    Adapter& adapter_;
    ConnectResult result_;
};

struct Failure {
    ExitCode code;
    std::string message;
};

Failure AdapterLostFailure() {
    return {ExitCode::AdapterLost, "the adapter was unplugged"};
}

Failure InterruptedFailure() {
    return {ExitCode::Interrupted, "interrupted; nothing was written"};
}

constexpr std::string_view NotConfirmed = "nothing written: the write was not confirmed";

std::string NoGatewayMessage(ScanRange range) {
    if (range.first == range.last) {
        return "no gateway answered at " + Hex(static_cast<unsigned>(range.first), 2);
    }
    if (range == ScanRange{}) {
        return "no gateway answered at addresses 1 to 127";
    }
    return "no gateway answered at addresses " + Hex(static_cast<unsigned>(range.first), 2) +
           " to " + Hex(static_cast<unsigned>(range.last), 2);
}

// Why a connection failed; a scan cut short by the user is no missing gateway.
std::optional<Failure> ConnectFailure(ConnectOutcome outcome, ScanRange range, bool stopped) {
    if (stopped && outcome == ConnectOutcome::NoGateway) {
        return InterruptedFailure();
    }
    switch (outcome) {
        case ConnectOutcome::NoAdapter:
            return Failure{ExitCode::NoAdapter, "no adapter found"};
        case ConnectOutcome::TooManyAdapters:
            return Failure{ExitCode::SeveralAdapters,
                           "not exactly one adapter attached; attach only one"};
        case ConnectOutcome::NoGateway:
            return Failure{ExitCode::NoGateway, NoGatewayMessage(range)};
        case ConnectOutcome::AdapterLost:
            return AdapterLostFailure();
        case ConnectOutcome::Connected:
            return std::nullopt;
    }
    return std::nullopt;
}

Failure WriteFailure(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::WriteFailed:
            return {ExitCode::WriteFailed, "the register write was not sent in full"};
        case WriteOutcome::ReadBackFailed:
            return {ExitCode::ReadBackFailed, "the read-back after the write did not arrive"};
        case WriteOutcome::Mismatch:
            return {ExitCode::Mismatch, "the gateway read back other bytes than were written"};
        case WriteOutcome::AdapterLost:
            return AdapterLostFailure();
        case WriteOutcome::Verified:
            break;
    }
    return {ExitCode::Success, {}};
}

void AddGateway(json& document, std::uint8_t addressByte) {
    document["address"] = addressByte >> 1;
    document["addressByte"] = addressByte;
}

// Why a path with no regular file behind it holds no configuration.
std::string NotAFile(std::filesystem::file_type type, const std::error_code& ec) {
    using std::filesystem::file_type;
    switch (type) {
        case file_type::not_found:
            return "no such configuration file";
        case file_type::directory:
            return "a folder, not a configuration file";
        case file_type::character:
            return "a character device, not a configuration file";
        case file_type::block:
            return "a block device, not a configuration file";
        case file_type::fifo:
            return "a named pipe, not a configuration file";
        case file_type::socket:
            return "a socket, not a configuration file";
        default:
            break;
    }
    return ec ? ec.message() : "not a regular file";
}

// The values of a .cfg that select nothing in their lists, each with what the gateway gets
// instead; values the selected mode and target do not use are left out.
std::vector<std::string> ValuesOutsideLists(const IniFile& file, const GatewayConfig& loaded) {
    const BlockWords written = DescribeBlock(EncodeRegisterBlock(loaded), LanguageEnglish);
    std::vector<std::string> found;
    for (int function = 0; function < 2; ++function) {
        const std::string_view section =
            function == 0 ? ConfigKey::Function1 : ConfigKey::Function2;
        const SwitchSettings raw = ReadSwitchSettings(file, section);
        const SwitchSettings& selected = function == 0 ? loaded.function1 : loaded.function2;
        const FunctionWords& words = function == 0 ? written.function1 : written.function2;
        if (words.unused) {
            continue;  // behind a two-button Function 1 nothing of Function 2 is used
        }
        const auto check = [&](std::string_view key, int value, int chosen, int listSize,
                               const std::string& instead) {
            if (value != chosen) {
                found.push_back("[" + std::string(section) + "] " + std::string(key) + "=" +
                                std::to_string(value) + " is outside its list 0.." +
                                std::to_string(listSize - 1) + "; Function " +
                                std::to_string(function + 1) + " gets " + instead);
            }
        };
        const int offset = function == 0 ? 0 : Function2ModeOffset;
        check(ConfigKey::Mode, raw.modeIndex, selected.modeIndex, ModeCodeCount - offset,
              words.mode);
        if (const auto code = ModeOfIndex(selected.modeIndex, offset);
            code && IsSceneMode(static_cast<int>(*code))) {
            check(ConfigKey::Scene, raw.sceneIndex, selected.sceneIndex, SceneListSize(*code),
                  words.SceneText());
        }
        const std::string target = "target " + words.target;
        check(ConfigKey::AddressType, raw.addressKind, selected.addressKind,
              static_cast<int>(AddressKind::Group) + 1, target);
        if (selected.addressKind == static_cast<int>(AddressKind::Single)) {
            check(ConfigKey::Address, raw.deviceIndex, selected.deviceIndex, DeviceCount, target);
        }
        if (selected.addressKind == static_cast<int>(AddressKind::Group)) {
            check(ConfigKey::Group, raw.groupIndex, selected.groupIndex, GroupCount, target);
        }
    }
    return found;
}

// The settings of a .cfg as Open Config selects them. A path that is no readable file, or a file
// with neither function's keys, is refused: writing zeros to a gateway is no answer to a typo.
// Values outside their lists are taken as the dialog takes them, and named in `outside`.
std::optional<GatewayConfig> LoadConfigFile(const std::filesystem::path& path, std::string& error,
                                            std::vector<std::string>* outside = nullptr) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (type != std::filesystem::file_type::regular) {
        error = path.string() + ": " + NotAFile(type, ec);
        return std::nullopt;
    }
    const auto text = ReadConfigText(path);
    if (!text) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    const IniFile file(*text);
    bool hasKeys = false;
    for (std::string_view section : {ConfigKey::Function1, ConfigKey::Function2}) {
        for (std::string_view key : {ConfigKey::AddressType, ConfigKey::Address, ConfigKey::Group,
                                     ConfigKey::Mode, ConfigKey::Scene}) {
            hasKeys = hasKeys || file.Value(section, key).has_value();
        }
    }
    if (!hasKeys) {
        error = path.string() + ": not a configuration file (no switch_0 or switch_1 keys)";
        return std::nullopt;
    }
    const GatewayConfig loaded = LoadGatewayConfig(file);
    if (outside) {
        *outside = ValuesOutsideLists(file, loaded);
    }
    return loaded;
}

// Says on `err` which values of `file` fall outside their lists; with `strict`, that is a
// refusal, returned as the message to end with.
std::optional<std::string> TellOutside(Context& context, const std::filesystem::path& file,
                                       const std::vector<std::string>& outside, bool strict) {
    for (const std::string& line : outside) {
        context.err << "tmv14ctl: " << EscapeForTerminal(file.string()) << ": "
                    << (strict ? "" : "warning: ") << line << '\n';
    }
    if (strict && !outside.empty()) {
        return file.string() + ": refused under --strict: " + std::to_string(outside.size()) +
               (outside.size() == 1 ? " value" : " values") + " outside their lists";
    }
    return std::nullopt;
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

std::string LocalTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

}  // namespace

std::optional<GatewayConfig> ParseForms(const std::string& function1Form,
                                        const std::optional<std::string>& function2Form,
                                        std::string& error) {
    GatewayConfig config;
    const auto function1 = ParseSettingsForm(function1Form, 0, error);
    if (!function1) {
        error = "--f1: " + error;
        return std::nullopt;
    }
    config.function1 = *function1;
    if (function2Form) {
        if (IsTwoButtonMode(function1->modeIndex)) {
            error = "--f2: Function 2 is unavailable while Function 1 is a two-button mode";
            return std::nullopt;
        }
        const auto function2 = ParseSettingsForm(*function2Form, Function2ModeOffset, error);
        if (!function2) {
            error = "--f2: " + error;
            return std::nullopt;
        }
        config.function2 = *function2;
    }
    return config;
}

ExitCode ListAdapters(Context& context) {
    json document = {{"adapters", json::array()}};
    for (const AttachedAdapter& attached : context.listAdapters()) {
        const std::uint32_t reportSize = ReportSizeOfProduct(attached.productId);
        json entry = {{"productId", attached.productId},
                      {"vendorId", nullptr},
                      {"node", attached.node},
                      {"reportSize", reportSize}};
        if (attached.vendorId) {
            entry["vendorId"] = *attached.vendorId;
        }
        document["adapters"].push_back(entry);
        if (!context.json) {
            context.out << "product " << Hex(attached.productId, 4) << "  vendor "
                        << (attached.vendorId ? Hex(*attached.vendorId, 4) : "-") << "  "
                        << attached.node << "  report size " << reportSize << '\n';
        }
    }
    if (!context.json && document["adapters"].empty()) {
        context.out << "no adapter attached\n";
    }
    return Finish(context, document, ExitCode::Success);
}

ExitCode ScanGateway(Context& context) {
    json document;
    const Connection connection(context);
    if (const auto failure =
            ConnectFailure(connection.Result().outcome, context.scanRange, StopAsked(context))) {
        return Finish(context, document, failure->code, failure->message);
    }
    AddGateway(document, connection.AddressByte());
    if (!context.json) {
        context.out << Hex(connection.AddressByte() >> 1, 2) << '\n';
    }
    return Finish(context, document, ExitCode::Success);
}

// The registers of the gateway behind `connection`, its address noted in `document`; or why not.
std::optional<Failure> ReadHeldBlock(Context& context, const Connection& connection, json& document,
                                     RegisterBlock& held) {
    if (auto failure =
            ConnectFailure(connection.Result().outcome, context.scanRange, StopAsked(context))) {
        return failure;
    }
    AddGateway(document, connection.AddressByte());
    const auto block =
        ReadRegisterBlock(context.adapter, connection.Handle(), connection.AddressByte());
    if (!block) {
        if (context.adapter.AdapterGone(connection.Handle())) {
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

ExitCode ReadGateway(Context& context, const std::optional<std::filesystem::path>& saveTo) {
    json document;
    const Connection connection(context);
    RegisterBlock held;
    if (const auto failure = ReadHeldBlock(context, connection, document, held)) {
        return Finish(context, document, failure->code, failure->message);
    }
    document["registers"] = BlockJson(held, context.language);
    if (!context.json) {
        context.out << "gateway " << Hex(connection.AddressByte() >> 1, 2) << '\n';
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

    const Connection connection(context);
    RegisterBlock held;
    if (const auto failure = ReadHeldBlock(context, connection, document, held)) {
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
        WriteRegisterBlock(dryRun, connection.Handle(), connection.AddressByte(), block);
        document["reports"] = json::array();
        if (!context.json) {
            context.out << "dry run: nothing written; the write would go:\n";
        }
        for (const DryRunStep& step : dryRun.Steps()) {
            std::string line;
            switch (step.kind) {
                case DryRunStep::Kind::Send:
                    line = "send  " + HexBytes(step.report);
                    document["reports"].push_back(HexBytes(step.report));
                    break;
                case DryRunStep::Kind::ReadReply:
                    line = "read  the reply";
                    break;
                case DryRunStep::Kind::Pause:
                    line = "pause " + std::to_string(step.pause.count()) + " ms";
                    break;
            }
            if (!context.json) {
                context.out << "  " << line << '\n';
            }
        }
        return Finish(context, document, ExitCode::Success);
    }

    if (context.confirmWrite && !context.confirmWrite(connection.AddressByte() >> 1)) {
        return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
    }
    if (StopAsked(context)) {
        const Failure failure = InterruptedFailure();
        return Finish(context, document, failure.code, failure.message);
    }
    const WriteOutcome outcome =
        WriteWholly(context.adapter, connection.Handle(), connection.AddressByte(), block);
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
    const Connection connection(context);
    RegisterBlock held;
    if (const auto failure = ReadHeldBlock(context, connection, document, held)) {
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
        return Finish(context, document, ExitCode::Usage, "decode takes four bytes B8 B9 B10 B11");
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string_view text = bytes[i];
        if (text.starts_with("0x") || text.starts_with("0X")) {
            text.remove_prefix(2);
        }
        unsigned value = 0;
        const auto [end, fault] =
            std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (text.empty() || fault != std::errc{} || end != text.data() + text.size() ||
            value > 0xFF) {
            return Finish(context, document, ExitCode::Usage,
                          "'" + bytes[i] + "' is not a byte in hex (00 to FF)");
        }
        values[i] = static_cast<std::uint8_t>(value);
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

ExitCode Commission(Context& context, const std::filesystem::path& file, std::optional<int> count,
                    bool strict) {
    std::string error;
    std::vector<std::string> outside;
    const auto wanted = LoadConfigFile(file, error, &outside);
    json document;
    if (!wanted) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    if (const auto refused = TellOutside(context, file, outside, strict)) {
        return Finish(context, document, ExitCode::FileError, *refused);
    }
    const RegisterBlock block = EncodeRegisterBlock(*wanted);
    Adapter& adapter = context.adapter;
    std::map<std::string_view, int> outcomes;
    int done = 0;
    if (!context.json) {
        context.out << "writing " << HexBytes(block) << " to each gateway; Ctrl-C ends\n";
    }
    bool toldWaiting = false;
    std::uint8_t confirmed = 0;  // the address byte the user agreed to write to
    const auto waitForAdapters = [&] {
        if (!toldWaiting) {
            context.err << "tmv14ctl: waiting for the next adapter: pull out the one in use and "
                           "plug in the next (Ctrl-C ends)\n";
            toldWaiting = true;
        }
        context.waitForDeviceChange();
    };
    while (!StopAsked(context) && (!count || done < *count)) {
        while (!StopAsked(context) && adapter.CountAdapters() == 0) {
            waitForAdapters();
        }
        if (StopAsked(context)) {
            break;
        }
        const ConnectResult connected =
            ConnectGateway(adapter, UntilStopped(context.stop), context.scanRange);
        if (StopAsked(context) && connected.outcome == ConnectOutcome::NoGateway) {
            adapter.CloseAdapter(connected.handle);  // cut short: this gateway was not done
            break;
        }
        ExitCode outcome = ExitCode::Success;
        if (const auto failure = ConnectFailure(connected.outcome, context.scanRange, false)) {
            outcome = failure->code;
        } else if (context.confirmWrite && connected.gatewayAddress != confirmed) {
            // Asked again only when another device answers first.
            if (!context.confirmWrite(connected.gatewayAddress >> 1)) {
                adapter.CloseAdapter(connected.handle);
                return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
            }
            confirmed = connected.gatewayAddress;
        }
        if (outcome == ExitCode::Success) {
            outcome = WriteFailure(
                          WriteWholly(adapter, connected.handle, connected.gatewayAddress, block))
                          .code;
        }
        ++done;
        ++outcomes[OutcomeName(outcome)];
        const std::string time = LocalTime();
        if (context.json) {
            json line = {{"time", time},
                         {"address", nullptr},
                         {"outcome", OutcomeName(outcome)},
                         {"exitCode", static_cast<int>(outcome)}};
            if (connected.gatewayAddress) {
                line["address"] = connected.gatewayAddress >> 1;
            }
            context.out << line.dump() << std::endl;
        } else {
            context.out << time << "  "
                        << (connected.gatewayAddress ? Hex(connected.gatewayAddress >> 1, 2)
                                                     : std::string("-   "))
                        << "  " << OutcomeName(outcome) << std::endl;
        }
        // The next gateway comes on the next adapter, once this one is pulled out. An adapter
        // that could not be opened is gone once none is attached.
        const auto gone = [&] {
            return connected.handle ? adapter.AdapterGone(connected.handle)
                                    : adapter.CountAdapters() == 0;
        };
        const bool more = !count || done < *count;
        while (more && !StopAsked(context) && !gone()) {
            waitForAdapters();
        }
        adapter.CloseAdapter(connected.handle);
    }

    const int failed = done - (outcomes.contains("verified") ? outcomes["verified"] : 0);
    const ExitCode code = failed > 0 ? ExitCode::SomeGatewaysFailed : ExitCode::Success;
    if (context.json) {
        json summary = {
            {"summary", json::object()}, {"total", done}, {"exitCode", static_cast<int>(code)}};
        for (const auto& [name, number] : outcomes) {
            summary["summary"][std::string(name)] = number;
        }
        context.out << summary.dump() << std::endl;
    } else {
        context.out << done << (done == 1 ? " gateway" : " gateways");
        const char* separator = ": ";
        for (const auto& [name, number] : outcomes) {
            context.out << separator << number << ' ' << name;
            separator = ", ";
        }
        context.out << '\n';
    }
    return code;
}

}  // namespace tmv14::cli

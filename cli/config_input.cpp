/*
 * Turns a .cfg file or the --f1/--f2 forms into a GatewayConfig, with a message in `error` when
 * there is none. A .cfg is opened, loaded and, on request, compared with its own raw values: where
 * loading chose something other than the file says, the difference is reported. The strict switch
 * turns such reports from warnings into a refusal. Forms go through ParseSettingsForm, Function 1
 * first because its mode decides whether Function 2 may be set at all.
 */
#include "cli/config_input.h"

#include "cli/block_text.h"
#include "cli/settings_forms.h"
#include "model/config_file.h"
#include "model/terminal_text.h"

namespace tmv14::cli {
namespace {

// Why a path with no regular file behind it holds no configuration.
std::string NotAFile(std::filesystem::file_type type, const std::error_code& ec) {
    using std::filesystem::file_type;
    // The type is looked at before `ec`, since a missing path may set `ec` as well and has a
    // clearer text of its own.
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
    // Left for the types without a text; when status itself failed, say on a folder that denies
    // access, the system's words give the reason.
    return ec ? ec.message() : "not a regular file";
}

// The values of a .cfg that select nothing in their lists, each with what the gateway gets
// instead; values the selected mode and target do not use are left out.
std::vector<std::string> ValuesOutsideLists(const IniFile& file, const GatewayConfig& loaded) {
    // The words come from the block encoded out of `loaded`, so a report names what the registers
    // will hold, not what the file asked for.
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
        // No range is tested here: a value counts as outside when loading chose another index than
        // the file has. `listSize` only serves the message: 16 entries read as 0..15.
        const auto check = [&](std::string_view key, int value, int chosen, int listSize,
                               const std::string& instead) {
            if (value != chosen) {
                found.push_back("[" + std::string(section) + "] " + std::string(key) + "=" +
                                std::to_string(value) + " is outside its list 0.." +
                                std::to_string(listSize - 1) + "; Function " +
                                std::to_string(function + 1) + " gets " + instead);
            }
        };
        // Function 2's mode list starts Function2ModeOffset codes further on, so it is that much
        // shorter, and its indexes need the offset to become a mode code.
        const int offset = function == 0 ? 0 : Function2ModeOffset;
        check(ConfigKey::Mode, raw.modeIndex, selected.modeIndex, ModeCodeCount - offset,
              words.mode);
        // Goes by the selected mode, not the raw one: a scene matters only to the mode the gateway
        // gets, and its list length depends on that mode.
        if (const auto code = ModeOfIndex(selected.modeIndex, offset);
            code && IsSceneMode(static_cast<int>(*code))) {
            check(ConfigKey::Scene, raw.sceneIndex, selected.sceneIndex, SceneListSize(*code),
                  words.SceneText());
        }
        const std::string target = "target " + words.target;
        check(ConfigKey::AddressType, raw.addressKind, selected.addressKind,
              static_cast<int>(AddressKind::Group) + 1, target);
        // Likewise by the selected kind: if the file's address kind was replaced, the number
        // checked is the one belonging to the replacement.
        if (selected.addressKind == static_cast<int>(AddressKind::Single)) {
            check(ConfigKey::Address, raw.deviceIndex, selected.deviceIndex, DeviceCount, target);
        }
        if (selected.addressKind == static_cast<int>(AddressKind::Group)) {
            check(ConfigKey::Group, raw.groupIndex, selected.groupIndex, GroupCount, target);
        }
    }
    return found;
}

// Says on `err` which values of `file` fall outside their lists; with `strict`, that is a
// refusal, returned as the message to end with.
std::optional<std::string> TellOutside(Context& context, const std::filesystem::path& file,
                                       const std::vector<std::string>& outside, bool strict) {
    for (const std::string& line : outside) {
        context.err << "tmv14ctl: " << EscapeForTerminal(file.string()) << ": "
                    << (strict ? "" : "warning: ") << line << '\n';
    }
    // The lines above are told even when the file is refused; with two of them the refusal ends in
    // "2 values outside their lists".
    if (strict && !outside.empty()) {
        return file.string() + ": refused under --strict: " + std::to_string(outside.size()) +
               (outside.size() == 1 ? " value" : " values") + " outside their lists";
    }
    return std::nullopt;
}

}  // namespace

std::optional<GatewayConfig> LoadConfigFile(const std::filesystem::path& path, std::string& error,
                                            std::vector<std::string>* outside) {
    OpenError opened;
    const auto file = OpenConfigFile(path, opened);
    if (!file) {
        // The `ec` overload keeps status from throwing, so a path that cannot be examined still
        // ends in a message.
        std::error_code ec;
        const auto type = std::filesystem::status(path, ec).type();
        error = path.string() + ": " +
                (opened.reason == OpenFailure::NotConfiguration
                     ? "not a configuration file (no switch_0 or switch_1 keys)"
                 : type == std::filesystem::file_type::regular ? "cannot be read"
                                                               : NotAFile(type, ec));
        return std::nullopt;
    }
    const GatewayConfig loaded = LoadGatewayConfig(*file);
    if (outside) {
        *outside = ValuesOutsideLists(*file, loaded);
    }
    return loaded;
}

std::optional<GatewayConfig> LoadConfigForWrite(Context& context, const std::filesystem::path& file,
                                                bool strict, std::string& error) {
    std::vector<std::string> outside;
    auto loaded = LoadConfigFile(file, error, &outside);
    if (!loaded) {
        return std::nullopt;
    }
    if (const auto refused = TellOutside(context, file, outside, strict)) {
        error = *refused;
        return std::nullopt;
    }
    return loaded;
}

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
        // Checked before the second form is parsed, so a malformed Function 2 form behind a
        // two-button mode gets this message rather than one about its syntax.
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

}  // namespace tmv14::cli

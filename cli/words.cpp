/*
 * Turns register blocks into words for people, and settings forms typed by people into dialog
 * selections. DescribeBlock decodes the bytes and words both functions; CompareBlocks does that
 * for two blocks and lists what differs. ParseSettingsForm goes the other way, from text to
 * SwitchSettings. Both directions share ModeWords and one spelling of targets, so a form printed
 * for a block can be typed back in; a change to one side needs the same change in the other.
 * Nothing is kept between calls.
 */
#include "cli/words.h"

#include <cstdlib>

#include "model/hex_text.h"
#include "model/language.h"
#include "model/number_text.h"

namespace tmv14::cli {
namespace {

// Must spell targets exactly as ParseSettingsForm reads them. An address kind other than All or
// Group is shown as a device.
std::string TargetForm(const SwitchSettings& decoded) {
    switch (static_cast<AddressKind>(decoded.addressKind)) {
        case AddressKind::All:
            return "all";
        case AddressKind::Group:
            return "group=" + std::to_string(decoded.groupIndex);
        default:
            return "device=" + std::to_string(decoded.deviceIndex);
    }
}

// Derived from the form so that the two cannot drift apart: "group=3" becomes "group 3", while
// "all" has no equals sign and stays as it is.
std::string TargetWords(const SwitchSettings& decoded) {
    std::string form = TargetForm(decoded);
    const auto equals = form.find('=');
    if (equals != std::string::npos) {
        form[equals] = ' ';
    }
    return form;
}

// Reads the mode and scene from the raw byte, not from `decoded`, so a code or scene that the
// dialog cannot select is still reported as it stands. Only the target comes from the decoded
// settings.
FunctionWords DescribeFunction(std::uint8_t modeByte, const SwitchSettings& decoded, int listOffset,
                               int language) {
    FunctionWords words;
    words.code = modeByte & ModeByte::CodeMask;
    // Codes outside the function's list select no entry in the dialog either.
    const bool inList = words.code >= listOffset && words.code < ModeCodeCount;
    // The range test guards the index: the mask lets code 7 through, which has no name and becomes
    // "no mode (code 7)". A code below listOffset is worded the same way.
    words.mode = inList ? std::string(ModeNames[words.code](language))
                        : "no mode (code " + std::to_string(words.code) + ")";
    const int sceneField = modeByte >> ModeByte::SceneShift;
    // In the other modes the upper bits are not shown, and SceneText gives "-".
    if (IsSceneMode(words.code)) {
        words.scene = sceneField;
    }
    words.target = TargetWords(decoded);

    // Only what a form can say again gets a form.
    const bool sceneBelowList =
        words.scene && sceneField < FirstSceneNumber(static_cast<ModeCode>(words.code));
    // ParseSettingsForm would refuse such a code or scene, so the form stays empty instead of
    // offering text that cannot be typed back.
    if (inList && !sceneBelowList) {
        words.form = std::string(ModeWords[words.code]);
        if (words.scene) {
            words.form += ",scene=";
            words.form += std::to_string(*words.scene);
        }
        words.form += ',';
        words.form += TargetForm(decoded);
    }
    return words;
}

// Starting at listOffset leaves out the modes that this function's list does not have.
std::string ModeList(int listOffset) {
    std::string list;
    for (int code = listOffset; code < ModeCodeCount; ++code) {
        list += (list.empty() ? "" : ", ") + std::string(ModeWords[code]);
    }
    return list;
}

std::string NumbersText(int first, int last) {
    return std::to_string(first) + ".." + std::to_string(last);
}

std::string SceneNumbersText(ModeCode code) {
    return NumbersText(FirstSceneNumber(code), LastSceneNumber);
}

// The counts are one past the highest number, hence the minus one; ParseSettingsForm checks
// against the same limits.
std::string TargetList() {
    return "all, device=" + NumbersText(0, DeviceCount - 1) +
           ", group=" + NumbersText(0, GroupCount - 1);
}

std::string_view WordOf(ModeCode code) {
    return ModeWords[static_cast<int>(code)];
}

}  // namespace

// The first variable that is set and not empty decides alone; later ones are not tried, whatever
// its value. With LC_ALL empty and LC_MESSAGES unset, LANG decides.
int LanguageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return StartLanguage(value);
        }
    }
    return LanguageEnglish;
}

std::string FunctionWords::SceneText() const {
    if (!scene) {
        return "-";
    }
    return code == static_cast<int>(ModeCode::GoToScene) ? "scene " + std::to_string(*scene)
                                                         : "scenes 0 to " + std::to_string(*scene);
}

// Both functions are described from their own bytes first; Function 2's words are then replaced if
// Function 1 turns out to take both inputs.
BlockWords DescribeBlock(const RegisterBlock& block, int language) {
    GatewayConfig decoded;
    DecodeRegisterBlock(block, decoded);
    BlockWords words{
        DescribeFunction(block.mode1, decoded.function1, 0, language),
        DescribeFunction(block.mode2, decoded.function2, Function2ModeOffset, language)};
    // The code is kept, but scene, target and form are blanked. Two blocks that differ only in
    // such an unused Function 2 therefore have equal words, and CompareBlocks lists just their
    // register bytes.
    if (IsTwoButtonMode(words.function1.code)) {
        // Built whole: GCC 12 warns of an overlapping copy when a literal is assigned here.
        words.function2 =
            FunctionWords{.code = block.mode2 & ModeByte::CodeMask,
                          .unused = true,
                          .mode = std::string("unused (Function 1 takes both inputs)"),
                          .scene = std::nullopt,
                          .target = std::string("-"),
                          .form = {}};
    }
    return words;
}

// Both ends are inclusive: a first register of 8 and a size of 4 end at 8 + 4 - 1 = 11.
std::string RegisterBlockText(std::string_view between) {
    return "registers " + std::to_string(RegisterBlockFirstRegister) + std::string(between) +
           std::to_string(RegisterBlockFirstRegister + RegisterBlockSize - 1);
}

std::string RegisterByteNames() {
    std::string names;
    for (int i = 0; i < RegisterBlockSize; ++i) {
        names += (names.empty() ? "B" : " B") + std::to_string(RegisterBlockFirstRegister + i);
    }
    return names;
}

std::string HexBytes(const RegisterBlock& block) {
    // Mode and target alternate, one pair for each function. The array selects the overload for
    // plain bytes, so this call does not recurse.
    const std::uint8_t bytes[] = {block.mode1, block.target1, block.mode2, block.target2};
    return HexBytes(bytes);
}

// Raw bytes come first, then their meaning, so one edit can appear twice: a new scene for Function
// 1 gives both "register 8" and "Function 1 scene".
std::vector<FieldChange> CompareBlocks(const RegisterBlock& before, const RegisterBlock& after,
                                       int language) {
    std::vector<FieldChange> changes;
    const std::uint8_t old[] = {before.mode1, before.target1, before.mode2, before.target2};
    const std::uint8_t now[] = {after.mode1, after.target1, after.mode2, after.target2};
    for (int i = 0; i < RegisterBlockSize; ++i) {
        if (old[i] != now[i]) {
            changes.push_back({"register " + std::to_string(RegisterBlockFirstRegister + i),
                               HexDigits(old[i], 2), HexDigits(now[i], 2)});
        }
    }
    const BlockWords oldWords = DescribeBlock(before, language);
    const BlockWords newWords = DescribeBlock(after, language);
    const auto compare = [&changes](const std::string& function, const FunctionWords& a,
                                    const FunctionWords& b) {
        // Holds strings by value because SceneText returns temporaries; views of them would dangle
        // in the loop below. Each row is the field's name, its old text and its new text.
        const std::array<std::array<std::string, 3>, 3> fields{{
            {"mode", a.mode, b.mode},
            {"scene", a.SceneText(), b.SceneText()},
            {"target", a.target, b.target},
        }};
        for (const auto& [name, x, y] : fields) {
            if (x != y) {
                changes.push_back({function + " " + name, x, y});
            }
        }
    };
    compare("Function 1", oldWords.function1, newWords.function1);
    compare("Function 2", oldWords.function2, newWords.function2);
    return changes;
}

// The mode must come first; scene and target may follow in either order, each at most once.
// `error` is written only on failure. For Function 1, "go-to-scene,group=3,scene=5" gives
// modeIndex 4 and groupIndex 3.
std::optional<SwitchSettings> ParseSettingsForm(std::string_view form, int listOffset,
                                                std::string& error) {
    std::vector<std::string_view> items;
    // Even an empty form yields one item, so items.front() and subspan(1) below are valid. A
    // trailing comma yields an empty last item, which is refused as unexpected.
    while (true) {
        const auto comma = form.find(',');
        items.push_back(form.substr(0, comma));
        if (comma == std::string_view::npos) {
            break;
        }
        form.remove_prefix(comma + 1);
    }

    SwitchSettings settings;
    std::optional<ModeCode> code;
    for (int candidate = listOffset; candidate < ModeCodeCount; ++candidate) {
        if (items.front() == ModeWords[candidate]) {
            code = static_cast<ModeCode>(candidate);
            // Selections count from the start of the function's own list, not from code 0, so the
            // offset is taken off here and added back by whoever needs the code.
            settings.modeIndex = candidate - listOffset;
        }
    }
    if (!code) {
        error = "unknown mode '" + std::string(items.front()) +
                "'; valid modes: " + ModeList(listOffset);
        return std::nullopt;
    }

    const int sceneEntries = SceneListSize(*code);
    const int firstScene = FirstSceneNumber(*code);
    bool sceneGiven = false;
    bool targetGiven = false;
    for (std::string_view item : std::span(items).subspan(1)) {
        // Without an equals sign the key is the whole item and the value is empty.
        const auto equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        const bool isTarget = key == "all" || key == "device" || key == "group";
        if (key == "scene") {
            if (sceneEntries == 0) {
                error = "mode '" + std::string(items.front()) + "' takes no scene";
                return std::nullopt;
            }
            const auto scene = ParseNumberIn(value, 10, firstScene, LastSceneNumber);
            // A repeated scene is refused even when it gives the same number again.
            if (sceneGiven || !scene) {
                error =
                    "bad '" + std::string(item) + "'; scene=" + SceneNumbersText(*code) + " once";
                return std::nullopt;
            }
            // The form names the scene's number, the settings hold its place in the list: with a
            // first scene of 1, scene=5 becomes index 4.
            settings.sceneIndex = *scene - firstScene;
            sceneGiven = true;
        } else if (isTarget && !targetGiven) {
            targetGiven = true;
            std::optional<int> number;
            bool valid = true;
            if (key == "all") {
                // Only the bare word counts; "all=3" is refused.
                valid = equals == std::string_view::npos;
                settings.addressKind = static_cast<int>(AddressKind::All);
            } else if (key == "device") {
                number = ParseNumberIn(value, 10, 0, DeviceCount - 1);
                valid = number.has_value();
                // On a bad number the old index stays, but that result is never returned, since
                // `valid` is then false.
                settings.deviceIndex = number.value_or(settings.deviceIndex);
                settings.addressKind = static_cast<int>(AddressKind::Single);
            } else {
                number = ParseNumberIn(value, 10, 0, GroupCount - 1);
                valid = number.has_value();
                settings.groupIndex = number.value_or(settings.groupIndex);
                settings.addressKind = static_cast<int>(AddressKind::Group);
            }
            if (!valid) {
                error = "bad target '" + std::string(item) + "'; valid targets: " + TargetList();
                return std::nullopt;
            }
        } else {
            error = "unexpected '" + std::string(item) + "'; after the mode come scene=N (" +
                    std::string(WordOf(ModeCode::GoToScene)) + " " +
                    SceneNumbersText(ModeCode::GoToScene) + ", " +
                    std::string(WordOf(ModeCode::JumpThroughScenes)) + " " +
                    SceneNumbersText(ModeCode::JumpThroughScenes) + ") and one target of " +
                    TargetList();
            return std::nullopt;
        }
    }
    // Can only be checked after the loop, because the scene may come after the target.
    if (sceneEntries > 0 && !sceneGiven) {
        error = "mode '" + std::string(items.front()) + "' needs scene=" + SceneNumbersText(*code);
        return std::nullopt;
    }
    return settings;
}

// Built from the same lists and limits that the parser uses, so the help follows when a mode or
// range changes.
std::string SettingsFormHelp() {
    return "SETTINGS is MODE[,scene=N][,TARGET]:\n"
           "  MODE    Function 1: " +
           ModeList(0) +
           "\n"
           "          Function 2: " +
           ModeList(Function2ModeOffset) +
           "\n"
           "  scene   " +
           std::string(WordOf(ModeCode::GoToScene)) + ": the scene " +
           SceneNumbersText(ModeCode::GoToScene) + "; " +
           std::string(WordOf(ModeCode::JumpThroughScenes)) + ": the last scene " +
           SceneNumbersText(ModeCode::JumpThroughScenes) +
           "\n"
           "  TARGET  " +
           TargetList() + " (default all)\n";
}

}  // namespace tmv14::cli

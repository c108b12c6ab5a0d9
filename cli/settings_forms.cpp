/*
 * Turns the settings of one function into text such as "go-to-scene,scene=3,group=5" and back.
 * SettingsForm joins the mode word, the optional scene and the text from TargetForm.
 * ParseSettingsForm splits such text at its commas, looks up the mode first and then checks the
 * remaining items against it. Scenes are written by number but stored as an index counted from the
 * mode's first scene. The error texts use the same limits and word list as the checks, so both
 * change together.
 */
#include "cli/settings_forms.h"

#include <span>
#include <vector>

#include "model/number_text.h"

namespace tmv14::cli {
namespace {

// Both ends are inclusive, so callers holding a count pass it less one: 64 devices read "0..63".
std::string NumbersText(int first, int last) {
    return std::to_string(first) + ".." + std::to_string(last);
}

}  // namespace

std::string_view WordOf(ModeCode code) {
    // The code is the array index and is not range-checked, so ModeWords has to stay in the order
    // of ModeCode.
    return ModeWords[static_cast<int>(code)];
}

std::string TargetForm(const SwitchSettings& settings) {
    switch (static_cast<AddressKind>(settings.addressKind)) {
        case AddressKind::All:
            return "all";
        case AddressKind::Group:
            return "group=" + std::to_string(settings.groupIndex);
        // Takes the single-device kind and also any stored value that is neither All nor Group.
        default:
            return "device=" + std::to_string(settings.deviceIndex);
    }
}

std::string SettingsForm(ModeCode code, std::optional<int> scene, const SwitchSettings& target) {
    std::string form(WordOf(code));
    // The scene is the number a user types, not SwitchSettings::sceneIndex. Neither its range nor
    // whether the mode takes a scene is checked here.
    if (scene) {
        form += ",scene=";
        form += std::to_string(*scene);
    }
    form += ',';
    form += TargetForm(target);
    return form;
}

std::string ModeList(int listOffset) {
    std::string list;
    // Starts at the offset so that an error offers only the modes this function's list holds.
    for (int code = listOffset; code < ModeCodeCount; ++code) {
        list += (list.empty() ? "" : ", ") + std::string(ModeWords[code]);
    }
    return list;
}

std::string SceneNumbersText(ModeCode code) {
    return NumbersText(FirstSceneNumber(code), LastSceneNumber);
}

std::string TargetList() {
    return "all, device=" + NumbersText(0, DeviceCount - 1) +
           ", group=" + NumbersText(0, GroupCount - 1);
}

std::optional<SwitchSettings> ParseSettingsForm(std::string_view form, int listOffset,
                                                std::string& error) {
    std::vector<std::string_view> items;
    // Pushes at least one item even for an empty form, which keeps items.front() valid below. A
    // trailing comma leaves an empty last item, which the item loop refuses as unexpected.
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
    // Searching from listOffset makes a mode that lies before this function's list an unknown
    // word.
    for (int candidate = listOffset; candidate < ModeCodeCount; ++candidate) {
        if (items.front() == ModeWords[candidate]) {
            code = static_cast<ModeCode>(candidate);
            // The index counts within the function's own list: with an offset of 2, "go-to-scene"
            // has code 4 and gets index 2.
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
    // Scene and target may come in either order after the mode; each is accepted once.
    for (std::string_view item : std::span(items).subspan(1)) {
        const auto equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        // Without this test npos + 1 would wrap to 0, and a bare "device" would get the whole item
        // as its value.
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        const bool isTarget = key == "all" || key == "device" || key == "group";
        if (key == "scene") {
            if (sceneEntries == 0) {
                error = "mode '" + std::string(items.front()) + "' takes no scene";
                return std::nullopt;
            }
            const auto scene = ParseNumberIn(value, 10, firstScene, LastSceneNumber);
            // A second scene= is refused here even when its number is in range, rather than
            // replacing the first.
            if (sceneGiven || !scene) {
                error =
                    "bad '" + std::string(item) + "'; scene=" + SceneNumbersText(*code) + " once";
                return std::nullopt;
            }
            // Stores the distance from the first valid number: where scenes start at 1, scene=5
            // becomes index 4.
            settings.sceneIndex = *scene - firstScene;
            sceneGiven = true;
        } else if (isTarget && !targetGiven) {
            targetGiven = true;
            std::optional<int> number;
            bool valid = true;
            if (key == "all") {
                // "all" takes no value, so "all=1" and even "all=" are bad targets.
                valid = equals == std::string_view::npos;
                settings.addressKind = static_cast<int>(AddressKind::All);
            } else if (key == "device") {
                number = ParseNumberIn(value, 10, 0, DeviceCount - 1);
                valid = number.has_value();
                // The fallback only keeps the assignment defined when the number is bad; the
                // settings are then dropped by the check below.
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
    // Can only be decided after the loop, since the scene may follow the target. A missing target
    // is no error: the address kind then keeps its SwitchSettings default.
    if (sceneEntries > 0 && !sceneGiven) {
        error = "mode '" + std::string(items.front()) + "' needs scene=" + SceneNumbersText(*code);
        return std::nullopt;
    }
    return settings;
}

}  // namespace tmv14::cli

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "model/language.h"

namespace tmv14 {

// Operating mode of one push-button input, as the gateway stores it in bits 0-2 of a mode byte.
enum class ModeCode : std::uint8_t {
    Dimming2Button = 0,
    OnOff2Button = 1,
    Dimming1Button = 2,
    OnOff1Button = 3,
    GoToScene = 4,
    JumpThroughScenes = 5,
    Deadman1Button = 6,
};
inline constexpr int ModeCodeCount = 7;
// Function 2's list lacks the two 2-button modes, so its index is the code minus this.
inline constexpr int Function2ModeOffset = 2;

// A two-button mode of Function 1 takes both push-button inputs: Function 2 is then unavailable.
constexpr bool IsTwoButtonMode(int code) {
    return code == static_cast<int>(ModeCode::Dimming2Button) ||
           code == static_cast<int>(ModeCode::OnOff2Button);
}

// The modes that carry a scene field and show a scene list.
constexpr bool IsSceneMode(int code) {
    return code == static_cast<int>(ModeCode::GoToScene) ||
           code == static_cast<int>(ModeCode::JumpThroughScenes);
}

// The mode a function's list index selects; nothing for an index outside the list. The list's
// first entry has code `listOffset`: 0 for Function 1, Function2ModeOffset for Function 2.
constexpr std::optional<ModeCode> ModeOfIndex(int modeIndex, int listOffset) {
    if (modeIndex < 0 || modeIndex >= ModeCodeCount - listOffset) {
        return std::nullopt;
    }
    return static_cast<ModeCode>(modeIndex + listOffset);
}

// The numbers a scene mode's list offers, from list index 0 on: scenes 0..15 for GO to scene,
// upper bounds 1..15 for JUMP through scenes. The gateway stores the number, not the index.
inline constexpr int LastSceneNumber = 15;
constexpr int FirstSceneNumber(ModeCode code) {
    return code == ModeCode::JumpThroughScenes ? 1 : 0;
}

// Entries of a mode's scene list; none for the modes without scenes.
constexpr int SceneListSize(ModeCode code) {
    return IsSceneMode(static_cast<int>(code)) ? LastSceneNumber - FirstSceneNumber(code) + 1 : 0;
}

// DALI short addresses 0..63 and groups 0..15, as the device and group lists offer them.
inline constexpr int DeviceCount = 64;
inline constexpr int GroupCount = 16;

// Index of the selected radio button of a function's target group; -1 when none is on.
enum class AddressKind : int { All = 0, Single = 1, Group = 2 };

// -1 in an index field means that no entry of that list is selected.
inline constexpr int NoSelection = -1;

// One function's list selections. Fields are plain ints: they carry whatever the controls or a
// file hold, none values and out-of-range kinds included.
struct SwitchSettings {
    int modeIndex = 0;
    int sceneIndex = NoSelection;
    int addressKind = static_cast<int>(AddressKind::All);
    int deviceIndex = 0;
    int groupIndex = 0;

    bool operator==(const SwitchSettings&) const = default;
};

struct GatewayConfig {
    SwitchSettings function1;
    SwitchSettings function2;

    bool operator==(const GatewayConfig&) const = default;
};

// Display names of the modes, indexed by code, then by language: ModeNames[code](language).
inline constexpr std::array<LanguageTexts, ModeCodeCount> ModeNames{{
    {"DIMMING 2-Button-Operation", "DIMMEN 2-Tast-Bedienung"},
    {"ON/OFF 2-Button-Operation", "EIN/AUS 2-Tast-Bedienung"},
    {"DIMMING 1-Button-Operation", "DIMMEN 1-Tast-Bedienung"},
    {"ON/OFF 1-Button-Operation", "EIN/AUS 1-Tast-Bedienung"},
    {"GO to scene", "SZENE aufrufen"},
    {"JUMP through scenes", "SPRINGE durch Szenen"},
    {"DEADMAN 1-Button-Operation", "TOTMANN 1-Tast-Bedienung"},
}};

// Entries of the scene lists read "<prefix> n", n from FirstSceneNumber to LastSceneNumber.
inline constexpr LanguageTexts ScenePrefixGoTo{"Go to", "Gehe zu"};
inline constexpr LanguageTexts ScenePrefixRange{"From 0 to", "Von 0 bis"};

}  // namespace tmv14

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/switch_settings.h"

namespace tmv14::cli {

// Short words for the modes in settings forms, indexed by ModeCode.
inline constexpr std::array<std::string_view, ModeCodeCount> ModeWords{
    "dimming-2",           "on-off-2", "dimming-1", "on-off-1", "go-to-scene",
    "jump-through-scenes", "deadman-1"};

// The settings-form word of `code`.
std::string_view WordOf(ModeCode code);

// "all", "device=N" or "group=N": the target of `settings` as a form names it.
std::string TargetForm(const SwitchSettings& settings);

// "MODE[,scene=N],TARGET": the form that selects `code`, `scene` (scene modes only) and the
// target of `target`.
std::string SettingsForm(ModeCode code, std::optional<int> scene, const SwitchSettings& target);

// Parses a settings form "MODE[,scene=N][,all|device=N|group=N]" into one function's selections;
// `listOffset` 0 for Function 1, Function2ModeOffset for Function 2. The target defaults to all.
// On a wrong form returns nothing and says why in `error`, with the valid words.
std::optional<SwitchSettings> ParseSettingsForm(std::string_view form, int listOffset,
                                                std::string& error);

// "dimming-1, on-off-1, ...": the mode words of the list that starts at `listOffset`.
std::string ModeList(int listOffset);

// "1..16": the scene numbers a form may give for the scene mode `code`.
std::string SceneNumbersText(ModeCode code);

// "all, device=0..63, group=0..15": every target a form may give.
std::string TargetList();

}  // namespace tmv14::cli

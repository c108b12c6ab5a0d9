#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/connection_options.h"
#include "link/transactions.h"
#include "model/hex_text.h"
#include "model/register_codec.h"

namespace tmv14::cli {

// LanguageGerman or LanguageEnglish: the language the dialog starts in for the locale that
// names messages (LC_ALL, else LC_MESSAGES, else LANG).
int LanguageFromEnvironment();

// Short words for the modes in settings forms, indexed by ModeCode.
inline constexpr std::array<std::string_view, ModeCodeCount> ModeWords{
    "dimming-2",           "on-off-2", "dimming-1", "on-off-1", "go-to-scene",
    "jump-through-scenes", "deadman-1"};

// One function of a register block in words.
struct FunctionWords {
    int code = 0;              // bits 0-2 of the mode byte; 7 is no mode
    bool unused = false;       // Function 2 behind a two-button Function 1
    std::string mode;          // the mode's name in the chosen language
    std::optional<int> scene;  // GO to scene: the scene; JUMP through scenes: the upper bound
    std::string target;        // "all", "device N" or "group N"
    std::string form;          // the settings form that writes the same; empty when none does

    std::string SceneText() const;  // "scene N", "scenes 0 to N", or "-"
};

struct BlockWords {
    FunctionWords function1;
    FunctionWords function2;
};

// What the four bytes mean, mode names in `language`.
BlockWords DescribeBlock(const RegisterBlock& block, int language);

// "registers 8-11": the register block as messages name it; `between` " to " gives
// "registers 8 to 11".
std::string RegisterBlockText(std::string_view between = "-");

// "B8 B9 B10 B11": a name for each byte of the register block.
std::string RegisterByteNames();

using tmv14::AddressText;
using tmv14::RangeText;

// "54 86 03 14": the four register bytes, in the order of their registers.
using tmv14::HexBytes;
std::string HexBytes(const RegisterBlock& block);

// A field that differs between two blocks: a register byte or a function's mode, scene or target.
struct FieldChange {
    std::string field;  // "register 8", "Function 1 mode", ...
    std::string before;
    std::string after;
};
std::vector<FieldChange> CompareBlocks(const RegisterBlock& before, const RegisterBlock& after,
                                       int language);

// Parses a settings form "MODE[,scene=N][,all|device=N|group=N]" into one function's selections;
// `listOffset` 0 for Function 1, Function2ModeOffset for Function 2. The target defaults to all.
// On a wrong form returns nothing and says why in `error`, with the valid words.
std::optional<SwitchSettings> ParseSettingsForm(std::string_view form, int listOffset,
                                                std::string& error);

// The grammar of a settings form, for --help.
std::string SettingsFormHelp();

}  // namespace tmv14::cli

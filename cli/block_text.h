#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/hex_text.h"
#include "model/register_codec.h"

namespace tmv14::cli {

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

// Both functions of a register block in words.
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

// "54 86 03 14": the four register bytes, in the order of their registers.
using tmv14::HexBytes;
std::string HexBytes(const RegisterBlock& block);

}  // namespace tmv14::cli

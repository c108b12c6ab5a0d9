#pragma once

#include <string>
#include <vector>

#include "model/register_codec.h"

namespace tmv14::cli {

// A field that differs between two blocks: a register byte or a function's mode, scene or target.
struct FieldChange {
    std::string field;  // "register 8", "Function 1 mode", ...
    std::string before;
    std::string after;
};

// Every register byte that differs, then every function's mode, scene and target whose words
// differ, mode names in `language`; empty when the blocks are equal.
std::vector<FieldChange> CompareBlocks(const RegisterBlock& before, const RegisterBlock& after,
                                       int language);

}  // namespace tmv14::cli

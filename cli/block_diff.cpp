/*
 * Compares two register blocks twice, first byte by byte and then by the words DescribeBlock gives
 * them. One changed byte can therefore appear as a register entry and again as each function field
 * it alters. The order is fixed: registers, Function 1, Function 2.
 */
#include "cli/block_diff.h"

#include <array>

#include "cli/block_text.h"
#include "model/hex_text.h"

namespace tmv14::cli {

std::vector<FieldChange> CompareBlocks(const RegisterBlock& before, const RegisterBlock& after,
                                       int language) {
    std::vector<FieldChange> changes;
    const auto old = RegisterBytes(before);
    const auto now = RegisterBytes(after);
    for (int i = 0; i < RegisterBlockSize; ++i) {
        if (old[i] != now[i]) {
            // The index counts from the block's first register: with registers 8 to 11, i = 1 is
            // "register 9".
            changes.push_back({"register " + std::to_string(RegisterBlockFirstRegister + i),
                               HexDigits(old[i], 2), HexDigits(now[i], 2)});
        }
    }
    const BlockWords oldWords = DescribeBlock(before, language);
    const BlockWords newWords = DescribeBlock(after, language);
    const auto compare = [&changes](const std::string& function, const FunctionWords& a,
                                    const FunctionWords& b) {
        const std::array<std::array<std::string, 3>, 3> fields{{
            {"mode", a.mode, b.mode},
            {"scene", a.SceneText(), b.SceneText()},
            {"target", a.target, b.target},
        }};
        for (const auto& [name, x, y] : fields) {
            // Words are compared, not bits: a byte change that leaves the words alike adds only
            // its register entry.
            if (x != y) {
                changes.push_back({function + " " + name, x, y});
            }
        }
    };
    compare("Function 1", oldWords.function1, newWords.function1);
    compare("Function 2", oldWords.function2, newWords.function2);
    return changes;
}

}  // namespace tmv14::cli

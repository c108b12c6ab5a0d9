#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tmv14 {

// `value` in upper-case hex, at least `digits` digits, no prefix: HexDigits(0x3A70, 4) is "3A70".
inline std::string HexDigits(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace tmv14

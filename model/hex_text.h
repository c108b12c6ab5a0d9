#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace tmv14 {

// `value` in upper-case hex, at least `digits` digits, no prefix: HexDigits(0x3A70, 4) is "3A70".
inline std::string HexDigits(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// `bytes` as two digits each, separated by blanks: "54 86 03 14"; empty for no bytes.
inline std::string HexBytes(std::span<const std::uint8_t> bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += HexDigits(byte, 2);
    }
    return text;
}

}  // namespace tmv14

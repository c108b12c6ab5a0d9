#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace tmv14 {

// The number that is the whole of `text`, in `base` 10 or 16; a hex number may start with 0x.
// Base 0 lets the text decide: hex after 0x, else decimal. Empty for anything else, for a sign
// an unsigned `T` cannot hold and for a value outside `T`.
template <std::integral T>
std::optional<T> ParseNumber(std::string_view text, int base) {
    const bool hexPrefix = text.starts_with("0x") || text.starts_with("0X");
    if (base == 0) {
        base = hexPrefix ? 16 : 10;
    }
    if (base == 16 && hexPrefix) {
        text.remove_prefix(2);
    }
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// ParseNumber's number when it lies within `min`..`max`; else empty.
template <std::integral T>
std::optional<T> ParseNumberIn(std::string_view text, int base, T min, T max) {
    const std::optional<T> value = ParseNumber<T>(text, base);
    return value && *value >= min && *value <= max ? value : std::nullopt;
}

}  // namespace tmv14

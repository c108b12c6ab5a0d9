/*
 * Makes text fit for a terminal and lays out help lines. A strict UTF-8 decoder is the base:
 * IsUtf8 walks a text with it, and EscapeForTerminal uses it to take one character at a time,
 * asking NeedsEscape whether to copy or to escape it. Bytes that do not decode are escaped singly,
 * so no input is refused. HelpLine stands apart and only wraps words.
 */
#include "model/terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <utility>

namespace tmv14 {
namespace {

// Unicode's format characters (category Cf), and the two separators.
constexpr std::pair<char32_t, char32_t> EscapedRanges[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x13438}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// The code point at the start of `text` and its length in bytes; nothing for a byte that
// starts no valid UTF-8 sequence (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> Decode(std::string_view text) {
    // The text must not be empty; both callers check this first. The cast keeps bytes from 0x80 up
    // positive where char is signed.
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) {
        return std::pair<char32_t, std::size_t>{lead, 1};
    }
    std::size_t length = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below the 0x80 that two bytes
    // must reach.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return std::pair<char32_t, std::size_t>{c, length};
}

std::string Escaped(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, c < 0x100 ? "\\x%02x" : "\\u{%04x}", static_cast<unsigned>(c));
    return text;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const auto decoded = Decode(text);
        if (!decoded) {
            return false;
        }
        text.remove_prefix(decoded->second);
    }
    return true;
}

bool NeedsEscape(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
        return true;
    }
    // Finds the first range that starts after `c`, so only the one before it can hold `c`. This
    // needs the table sorted and free of overlaps. For U+202E the search stops at 0x2060 and the
    // range 0x2028 to 0x202E matches.
    const auto after =
        std::upper_bound(std::begin(EscapedRanges), std::end(EscapedRanges), c,
                         [](char32_t value, const auto& range) { return value < range.first; });
    return after != std::begin(EscapedRanges) && c <= std::prev(after)->second;
}

std::string EscapeForTerminal(std::string_view text, std::size_t maxCharacters) {
    std::string shown;
    for (std::size_t count = 0; !text.empty(); ++count) {
        // Tested only while text remains, so a text of exactly `maxCharacters` gets no dots. An
        // escape counts as one character, however long it is.
        if (count == maxCharacters) {
            return shown + "...";
        }
        const auto decoded = Decode(text);
        if (!decoded) {
            shown += Escaped(static_cast<std::uint8_t>(text[0]));
            // Skipping a single byte lets decoding resume at the next one: E2 followed by 'A'
            // shows as \xe2A.
            text.remove_prefix(1);
            continue;
        }
        const auto [c, length] = *decoded;
        shown += NeedsEscape(c) ? Escaped(c) : std::string(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}

std::string HelpLine(std::string lead, std::string_view text, std::size_t width) {
    const std::string indent(lead.size() + 1, ' ');
    std::string wrapped = std::move(lead);
    std::size_t lineStart = 0;
    while (!text.empty()) {
        const auto blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        // The 1 is the blank before the word. Widths are counted in bytes, and a word is never
        // split, so one that is too long overruns its line.
        if (wrapped.size() - lineStart + 1 + word.size() > width) {
            wrapped += '\n';
            lineStart = wrapped.size();
            wrapped += indent;
            wrapped += word;
        } else {
            wrapped += ' ';
            wrapped += word;
        }
    }
    return wrapped + '\n';
}

}  // namespace tmv14

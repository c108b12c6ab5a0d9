#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tmv14 {

// Whether `text` is valid UTF-8 throughout.
bool IsUtf8(std::string_view text);

// Whether a character would act on a terminal instead of showing: control and format
// characters and the line and paragraph separators: Qt's categories, kept without Qt so that
// tmv14ctl and the dialog program escape alike.
bool NeedsEscape(char32_t c);

// `text` fit to show in a message: what NeedsEscape names, and bytes that are no UTF-8, become
// \xNN or \u{NNNN}; after `maxCharacters` characters the rest is "...".
std::string EscapeForTerminal(std::string_view text, std::size_t maxCharacters = 120);

// A line of a help text: `lead`, then `text` broken at blanks into lines of at most `width`
// characters whose continuation lines start under its first word.
std::string HelpLine(std::string lead, std::string_view text, std::size_t width = 90);

}  // namespace tmv14

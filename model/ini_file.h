#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tmv14 {

// INI text that is edited in place: setting a key rewrites the value of that key's line and
// leaves every other byte of the text as it was. Section and key names match without regard
// to case, blanks around '=' are allowed, LF and CRLF line ends both read, and the first of
// two equal sections or keys wins. Any bytes are accepted; lines that are neither a section
// header nor a key are kept and ignored.
class IniFile {
public:
    explicit IniFile(std::string text = {}) : text_(std::move(text)) {}

    // The value of `key` in `section`, blanks around it trimmed and cut to MaxValueLength
    // characters; nothing when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Gives `key` in `section` the value `value`. A missing section is appended at the end, a
    // missing key after the last line of its section; new lines take the text's line end.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    const std::string& Text() const { return text_; }

    static constexpr std::size_t MaxValueLength = 511;

private:
    struct KeyLine;
    KeyLine Find(std::string_view section, std::string_view key) const;

    std::string text_;
};

}  // namespace tmv14

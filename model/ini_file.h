#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tmv14 {

// INI text that is edited in place: setting a key rewrites the value of that key's line and
// leaves every other byte of the file as it was. Files travel to and from the private-profile
// functions of the platform the format comes from, so the text is read the way they read it:
// a UTF-8 or UTF-16 (LE or BE) byte-order mark gives the encoding and is kept; CR LF, a lone LF
// and a lone CR each end a line; section and key names match without regard to case; blanks
// around '=' are allowed; a line "[name]" is a header only with its ']'; a line without '=' is
// a key with an empty value; the first of two equal sections or keys wins. Any bytes are
// accepted; other lines are kept and ignored. Lookups keep an index of the sections, so one
// object is for one thread at a time.
class IniFile {
public:
    // Takes the whole content of a file as stored; text without a byte-order mark is taken
    // byte for byte.
    explicit IniFile(std::string content = {});

    // The value of `key` in `section`, blanks around it and one pair of matching quotes ("" or
    // '') removed, cut to MaxValueLength bytes; nothing when the section or the key is missing.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Gives `key` in `section` the value `value` (ASCII). A missing section is appended at the
    // end, a missing key after the last line of its section; new lines take the text's first
    // line end, LF when it has none.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The text without its byte-order mark; UTF-16 text as UTF-8 (lone surrogates kept as
    // three-byte sequences, so the file encodes back unchanged).
    const std::string& Text() const { return text_; }

    // The content to store: the text in the file's own encoding, with its own mark.
    std::string Content() const;

    static constexpr std::size_t MaxValueLength = 511;

private:
    enum class Encoding { Plain, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };
    struct KeyLine;
    struct Section {
        std::size_t nameBegin;
        std::size_t nameEnd;
        std::size_t bodyBegin;  // the line after the header
        std::size_t end;        // where the next header line starts, or the text's end
    };
    KeyLine Find(std::string_view section, std::string_view key) const;
    const std::vector<Section>& Sections() const;

    std::string text_;
    Encoding encoding_ = Encoding::Plain;
    std::optional<char> oddByte_;  // a UTF-16 file's last byte that makes no code unit
    mutable std::vector<Section> sections_;
    mutable bool indexed_ = false;
};

}  // namespace tmv14

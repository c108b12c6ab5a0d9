/*
 * Keeps a configuration text in memory so that single values can be read and replaced while the
 * rest of the text stays as it is. The constructor brings marked UTF-16 to UTF-8 and remembers the
 * encoding, and Content converts back. Reading and setting a value both go through Find, which
 * picks the section from an index of byte offsets and then scans that section's lines. The index
 * is built on first need, even by const calls, and is dropped by each change, because an edit
 * shifts the offsets behind it.
 */
#include "model/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tmv14 {
namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view Utf16BigEndianMark = "\xFE\xFF";

// The result looks into `text`, so callers can work out offsets from its data pointer. For nothing
// but blanks it is a default view without such a pointer, so they test for empty first.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// Folds ASCII letters only, by adding 32 ('A' is 65, 'a' is 97); other bytes, such as those of an
// umlaut, have to match exactly.
bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// One line of the text: [begin, end) without its line end, `next` where the following starts.
struct Line {
    // Offsets count from the start of the whole text, not from the start of the range scanned.
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// Calls `visit(line)` for every line starting in [begin, end) until it returns false.
template <typename Visit>
void ForEachLine(const std::string& text, std::size_t begin, std::size_t end, Visit visit) {
    // This pointer is held for the whole loop, so `visit` must not change the text.
    const char* data = text.data();
    auto find = [&](char c, std::size_t from) {
        const void* found = std::memchr(data + from, c, end - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - data) : end;
    };
    // The next CR and LF are searched once each, not once per line: a file of lone CRs would
    // otherwise be searched to its end for an LF on every line.
    std::size_t lf = begin < end ? find('\n', begin) : end;
    std::size_t cr = begin < end ? find('\r', begin) : end;
    while (begin < end) {
        // A position before `begin` has been used up and is searched anew. When none is left the
        // position is `end`, which is not below `begin`, so no further search is made.
        if (lf < begin) {
            lf = find('\n', begin);
        }
        if (cr < begin) {
            cr = find('\r', begin);
        }
        const std::size_t lineEnd = std::min(lf, cr);
        // A last line without a line end has lineEnd at `end`; min keeps `next` from running past
        // it.
        std::size_t next = std::min(lineEnd + 1, end);
        // Takes the LF of a CR LF along. For "a\r\nb" the CR is at 1 and the LF at 2, so the first
        // line is [0, 1) and the next starts at 3.
        if (lineEnd == cr && next < end && data[next] == '\n') {
            ++next;
        }
        if (!visit(Line{begin, lineEnd, next})) {
            return;
        }
        begin = next;
    }
}

// The span of the name within a header line "[name]", or nothing for other lines.
std::optional<std::pair<std::size_t, std::size_t>> SectionName(std::string_view line) {
    const auto open = line.find_first_not_of(Blanks);
    if (open == std::string_view::npos || line[open] != '[') {
        return std::nullopt;
    }
    const auto close = line.find(']', open);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const auto name = Trim(line.substr(open + 1, close - open - 1));
    // An empty name has no usable data pointer, so "[]" gets an empty span just after the bracket.
    // Text behind the closing bracket is ignored.
    const auto nameBegin = name.empty() ? open + 1 : name.data() - line.data();
    return std::pair{static_cast<std::size_t>(nameBegin), nameBegin + name.size()};
}

// The lead byte tells the length and each further byte carries six bits: 0x20AC becomes E2 82 AC.
// Surrogates are not refused, which FromUtf16 relies on for lone ones.
void AppendUtf8(std::string& text, std::uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code >> 18);
        text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

// UTF-16 code units (without the mark) as UTF-8; a lone surrogate becomes its own three-byte
// sequence so that nothing is lost.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
    // Needs at + 1 within the bytes. The casts keep bytes from 0x80 up from turning negative where
    // char is signed.
    auto unit = [&](std::size_t at) -> std::uint32_t {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? first << 8 | second : second << 8 | first;
    };
    std::string text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is left out here; the constructor keeps it separately.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (IsHighSurrogate(code) && at + 3 < bytes.size() && IsLowSurrogate(unit(at + 2))) {
            // Each half gives ten bits: D83D DE00 is 0x10000 + 0xF400 + 0x200 = 0x1F600. The
            // second unit is skipped in addition to the loop's own step.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        }
        AppendUtf8(text, code);
    }
    return text;
}

// The reverse of FromUtf16, including lone surrogates: their three-byte form decodes to a code
// below 0x10000 and goes out as the same single unit.
std::string ToUtf16(std::string_view text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    auto appendUnit = [&](std::uint32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3 and 0x07
        // for 4.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        // The second bound stops a sequence cut off by the end of the text from being read past
        // it.
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
            code = code << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        at += length;
        if (code >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower ten
            // 0x200 give DE00.
            appendUnit(0xD800 + ((code - 0x10000) >> 10));
            appendUnit(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            appendUnit(code);
        }
    }
    return bytes;
}

}  // namespace

IniFile::IniFile(std::string content) {
    // Looks into `content`, so it must not be used once `content` has been erased from or moved.
    const std::string_view view(content);
    if (view.starts_with(Utf8Mark)) {
        encoding_ = Encoding::Utf8WithMark;
        text_ = std::move(content.erase(0, Utf8Mark.size()));
    } else if (view.starts_with(Utf16LittleEndianMark) || view.starts_with(Utf16BigEndianMark)) {
        const bool bigEndian = view.starts_with(Utf16BigEndianMark);
        encoding_ = bigEndian ? Encoding::Utf16BigEndian : Encoding::Utf16LittleEndian;
        const std::string_view units = view.substr(2);
        text_ = FromUtf16(units, bigEndian);
        if (units.size() % 2 != 0) {
            // Kept so that Content can put the byte back at the end.
            oddByte_ = units.back();
        }
    } else {
        // Without a mark the bytes are taken over unconverted.
        text_ = std::move(content);
    }
}

std::string IniFile::Content() const {
    switch (encoding_) {
        case Encoding::Plain:
            return text_;
        case Encoding::Utf8WithMark:
            return std::string(Utf8Mark) + text_;
        case Encoding::Utf16LittleEndian:
        case Encoding::Utf16BigEndian: {
            const bool bigEndian = encoding_ == Encoding::Utf16BigEndian;
            std::string bytes(bigEndian ? Utf16BigEndianMark : Utf16LittleEndianMark);
            bytes += ToUtf16(text_, bigEndian);
            if (oddByte_) {
                bytes += *oddByte_;
            }
            return bytes;
        }
    }
    return text_;
}

const std::vector<IniFile::Section>& IniFile::Sections() const {
    if (indexed_) {
        return sections_;
    }
    sections_.clear();
    ForEachLine(text_, 0, text_.size(), [&](const Line& line) {
        const std::string_view content(text_.data() + line.begin, line.end - line.begin);
        if (const auto name = SectionName(content)) {
            // Each header ends the section before it, and the last one runs to the end of the
            // text. In "[a]\nx=1\n[b]\n" the body of a is [4, 8) and that of b is empty at 12.
            // Lines before the first header belong to no section, so Find does not see them.
            if (!sections_.empty()) {
                sections_.back().end = line.begin;
            }
            sections_.push_back(Section{line.begin + name->first, line.begin + name->second,
                                        line.next, text_.size()});
        }
        return true;
    });
    indexed_ = true;
    return sections_;
}

// Where a key's line is, or where a missing key or section would go.
struct IniFile::KeyLine {
    // The offsets in here count from the start of text_ and hold only until it is changed.
    bool sectionFound = false;
    bool keyFound = false;
    bool keyWithoutEquals = false;  // the key's line is the name alone
    std::size_t valueBegin = 0;     // key found: the value's span within the line
    std::size_t valueEnd = 0;
    std::size_t insertAt = 0;  // key missing: after the section's last non-blank line
};

IniFile::KeyLine IniFile::Find(std::string_view section, std::string_view key) const {
    KeyLine result;
    const auto& sections = Sections();
    // Of several sections with the same name the first is used, and the keys of the later ones are
    // not looked at.
    const auto found = std::ranges::find_if(sections, [&](const Section& s) {
        return SameName(std::string_view(text_).substr(s.nameBegin, s.nameEnd - s.nameBegin),
                        section);
    });
    if (found == sections.end()) {
        return result;
    }
    result.sectionFound = true;
    // In a section without any lines a new key goes right below the header.
    result.insertAt = found->bodyBegin;
    ForEachLine(text_, found->bodyBegin, found->end, [&](const Line& line) {
        const std::string_view content(text_.data() + line.begin, line.end - line.begin);
        const std::string_view trimmed = Trim(content);
        if (trimmed.empty()) {
            return true;
        }
        // Comment lines move this on too, blank ones do not, so a new key lands above the blank
        // lines that set off the next section.
        result.insertAt = line.next;
        if (trimmed.starts_with(';')) {
            return true;
        }
        const auto equals = content.find('=');
        const std::string_view name =
            equals == std::string_view::npos ? trimmed : Trim(content.substr(0, equals));
        if (!SameName(name, key)) {
            return true;
        }
        result.keyFound = true;
        if (equals == std::string_view::npos) {
            result.keyWithoutEquals = true;
            // An empty span just behind the name: Value reads it as an empty string, and SetValue
            // puts "=" and the value there.
            result.valueBegin = result.valueEnd = name.data() + name.size() - text_.data();
            return false;
        }
        const std::string_view value = Trim(content.substr(equals + 1));
        // An empty value is placed right after the equals sign, as the trimmed view may have no
        // pointer to measure from. For a line "a = 5" at the start of the text the span is [4, 5),
        // so a new value keeps the blanks around the sign.
        result.valueBegin = value.empty() ? line.begin + equals + 1 : value.data() - text_.data();
        result.valueEnd = result.valueBegin + value.size();
        // Ends the scan, so the first of several equal keys counts.
        return false;
    });
    return result;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const auto line = Find(section, key);
    if (!line.keyFound) {
        return std::nullopt;
    }
    std::string_view value(text_.data() + line.valueBegin, line.valueEnd - line.valueBegin);
    // Quotes go only as a matching pair; the size test keeps a lone quote character from being
    // taken as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    // The limit applies after the quotes are gone, so they do not count towards it.
    return std::string(value.substr(0, MaxValueLength));
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const auto line = Find(section, key);
    // Has to come after Find, which may build the index and mark it valid; cleared earlier, the
    // mark would be set again and the offsets would be stale after the edit below.
    indexed_ = false;
    if (line.keyFound) {
        // The span includes quotes around the old value, so they are replaced with it. Text on
        // either side of the span stays.
        text_.replace(line.valueBegin, line.valueEnd - line.valueBegin,
                      (line.keyWithoutEquals ? "=" : "") + std::string(value));
        return;
    }
    std::string_view lineEnd = "\n";
    // New lines end the way the first line of the text does, and in LF when the text has no line
    // end yet.
    if (const auto first = text_.find_first_of("\r\n"); first != std::string::npos) {
        lineEnd = text_.compare(first, 2, "\r\n") == 0 ? "\r\n"
                  : text_[first] == '\r'               ? "\r"
                                                       : "\n";
    }
    // Without this check a new line would be joined to an unfinished last one. Empty text counts
    // as ended, so it gets no blank line at the top.
    const bool lastLineEnded = text_.empty() || text_.back() == '\n' || text_.back() == '\r';
    std::string keyLine;
    keyLine.append(key).append("=").append(value).append(lineEnd);
    if (line.sectionFound) {
        std::size_t at = line.insertAt;
        if (at == text_.size() && !lastLineEnded) {
            text_ += lineEnd;
            // The insert position moves behind the line end just added: setting y to 2 in
            // "[a]\nx=1" moves it from 7 to 8 and gives "[a]\nx=1\ny=2\n".
            at = text_.size();
        }
        text_.insert(at, keyLine);
        return;
    }
    if (!lastLineEnded) {
        text_ += lineEnd;
    }
    // A missing section is added at the end of the text, with the key as its first line.
    text_.append("[").append(section).append("]").append(lineEnd).append(keyLine);
}

}  // namespace tmv14

#include "model/ini_file.h"

#include <algorithm>
#include <cstring>

namespace tmv14 {
namespace {

constexpr std::string_view Blanks = " \t";

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// One line of the text: [begin, end) without its line end, `next` where the following starts.
struct Line {
    std::size_t begin;
    std::size_t end;
    std::size_t next;
};

// Calls `visit(line)` for every line until it returns false.
template <typename Visit>
void ForEachLine(const std::string& text, Visit visit) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const void* found = std::memchr(text.data() + begin, '\n', text.size() - begin);
        const std::size_t newline =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                  : text.size();
        std::size_t end = newline;
        if (end > begin && text[end - 1] == '\r') {
            --end;
        }
        if (!visit(Line{begin, end, found ? newline + 1 : text.size()})) {
            return;
        }
        begin = newline + 1;
    }
}

// The section name of a header line "[name]", or nothing for other lines.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    const auto close = line.find(']');
    return Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
}

}  // namespace

// Where a key's line is, or where a missing key or section would go.
struct IniFile::KeyLine {
    bool sectionFound = false;
    bool keyFound = false;
    std::size_t valueBegin = 0;  // key found: the value's span within the line
    std::size_t valueEnd = 0;
    std::size_t insertAt = 0;  // key missing: after the section's last non-blank line
};

IniFile::KeyLine IniFile::Find(std::string_view section, std::string_view key) const {
    KeyLine result;
    bool inSection = false;
    ForEachLine(text_, [&](const Line& line) {
        const std::string_view content(text_.data() + line.begin, line.end - line.begin);
        if (const auto name = SectionName(content)) {
            if (inSection) {
                return false;  // the first section of that name has ended
            }
            inSection = SameName(*name, section);
            if (inSection) {
                result.sectionFound = true;
                result.insertAt = line.next;
            }
            return true;
        }
        if (!inSection) {
            return true;
        }
        if (!Trim(content).empty()) {
            result.insertAt = line.next;
        }
        const auto equals = content.find('=');
        if (equals == std::string_view::npos || Trim(content).starts_with(';') ||
            !SameName(Trim(content.substr(0, equals)), key)) {
            return true;
        }
        auto blank = [this](std::size_t at) { return text_[at] == ' ' || text_[at] == '\t'; };
        std::size_t begin = line.begin + equals + 1;
        std::size_t end = line.end;
        while (begin < end && blank(begin))
            ++begin;
        while (end > begin && blank(end - 1))
            --end;
        result.keyFound = true;
        result.valueBegin = begin;
        result.valueEnd = end;
        return false;
    });
    return result;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const auto line = Find(section, key);
    if (!line.keyFound) {
        return std::nullopt;
    }
    const std::size_t length = std::min(line.valueEnd - line.valueBegin, MaxValueLength);
    return text_.substr(line.valueBegin, length);
}

void IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const auto line = Find(section, key);
    if (line.keyFound) {
        text_.replace(line.valueBegin, line.valueEnd - line.valueBegin, value);
        return;
    }
    const auto firstNewline = text_.find('\n');
    const std::string_view lineEnd =
        firstNewline != std::string::npos && firstNewline > 0 && text_[firstNewline - 1] == '\r'
            ? "\r\n"
            : "\n";
    std::string keyLine;
    keyLine.append(key).append("=").append(value).append(lineEnd);
    if (line.sectionFound) {
        std::size_t at = line.insertAt;
        if (at == text_.size() && !text_.empty() && text_.back() != '\n') {
            text_ += lineEnd;  // the section's last line had no line end
            at = text_.size();
        }
        text_.insert(at, keyLine);
        return;
    }
    if (!text_.empty() && text_.back() != '\n') {
        text_ += lineEnd;
    }
    text_.append("[").append(section).append("]").append(lineEnd).append(keyLine);
}

}  // namespace tmv14

// Hostile .cfg text: every key of both sections reads without fault, and a write changes the
// one key's line (or appends it) and keeps every other line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "model/config_file.h"
#include "model/ini_file.h"

using namespace tmv14;

namespace {

constexpr std::string_view Sections[] = {ConfigKey::Function1, ConfigKey::Function2};
constexpr std::string_view Keys[] = {ConfigKey::AddressType, ConfigKey::Address, ConfigKey::Group,
                                     ConfigKey::DapcCommand, ConfigKey::Mode,    ConfigKey::Scene};

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// Equal lines; a last line that had no line end may gain the text's CR LF.
bool SameLine(std::string_view a, std::string_view b) {
    while (a.ends_with('\r')) {
        a.remove_suffix(1);
    }
    while (b.ends_with('\r')) {
        b.remove_suffix(1);
    }
    return a == b;
}

// Between the lines both texts share at the start and at the end, the old text keeps at most
// the one line of the key and the new one at most a section header, the key and a line end.
void RequireOtherLinesKept(std::string_view before, std::string_view after) {
    const auto old = Lines(before);
    const auto now = Lines(after);
    std::size_t head = 0;
    while (head < old.size() && head < now.size() && SameLine(old[head], now[head])) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < now.size() - head &&
           SameLine(old[old.size() - 1 - tail], now[now.size() - 1 - tail])) {
        ++tail;
    }
    Require(old.size() - head - tail <= 1);
    Require(now.size() - head - tail <= 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte picks the key to write and its value; the rest is the file.
    const std::uint8_t pick = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const IniFile file(text);
    for (std::string_view section : Sections) {
        for (std::string_view key : Keys) {
            const auto value = file.Value(section, key);
            Require(!value || value->size() <= IniFile::MaxValueLength);
            ReadConfigInt(file, section, key);
        }
        ReadSwitchSettings(file, section);
    }

    const std::string_view section = Sections[pick & 1];
    const std::string_view key = Keys[(pick >> 1) % std::size(Keys)];
    const std::int32_t value = static_cast<std::int8_t>(pick) * 1000003;
    IniFile edited(text);
    WriteConfigInt(edited, section, key, value);
    Require(ReadConfigInt(edited, section, key) == value);
    // Compared as text: a byte-order mark or UTF-16 is the file's form, not a line.
    RequireOtherLinesKept(file.Text(), edited.Text());
    return 0;
}

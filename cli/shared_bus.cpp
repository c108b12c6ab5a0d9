#include "cli/shared_bus.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "model/hex_text.h"

namespace tmv14::cli {

std::optional<int> ParseBusAddress(std::string_view text, std::string& error) {
    const std::string given(text);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    int value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || fault != std::errc{} || end != text.data() + text.size()) {
        error = "--address: '" + given + "' is not an I2C address, e.g. --address=0x10";
        return std::nullopt;
    }
    if (value < RegularAddresses.first || value > RegularAddresses.last) {
        error = "--address: " + given + " is outside 0x08 to 0x77, the addresses a device may use";
        return std::nullopt;
    }
    return value;
}

ScanRange ToolScanRange(bool onBus, std::optional<int> namedAddress) {
    if (namedAddress) {
        return {*namedAddress, *namedAddress};
    }
    return onBus ? RegularAddresses : ScanRange{};
}

WriteConsent ConsentToWrite(bool onBus, bool addressNamed, bool yes, bool writes, bool terminal) {
    if (!onBus || addressNamed || yes || !writes) {
        return WriteConsent::Given;
    }
    return terminal ? WriteConsent::Ask : WriteConsent::Refused;
}

std::string WriteQuestion(const std::string& bus, int address) {
    return "Write registers 8-11 of the device at 0x" +
           HexDigits(static_cast<unsigned>(address), 2) + " on " + bus + "? [y/N] ";
}

bool AnswerAgrees(std::string_view answer) {
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) {
        answer.remove_suffix(1);
    }
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.front()))) {
        answer.remove_prefix(1);
    }
    std::string lower(answer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "y" || lower == "yes";
}

}  // namespace tmv14::cli

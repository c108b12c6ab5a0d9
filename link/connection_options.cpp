#include "link/connection_options.h"

#include "model/hex_text.h"
#include "model/number_text.h"

namespace tmv14 {

std::optional<ConnectionChoice> ChooseConnection(const ConnectionWords& words, std::string& error) {
    if (words.bus && words.bus->empty()) {
        error = NoBusPath;
        return std::nullopt;
    }
    if (words.simulate && words.bus) {
        error = "--simulate excludes --bus";
        return std::nullopt;
    }
    ConnectionChoice choice;
    if (words.simulate) {
        std::string why;
        choice.simulation = ParseSimSetup(*words.simulate, why);
        if (!choice.simulation) {
            error = "bad --simulate setup: " + why;
            return std::nullopt;
        }
        choice.bus = choice.simulation->bus;
    } else {
        choice.bus = words.bus;
    }
    if (words.address) {
        if (!choice.bus) {
            error = "--address needs --bus: the USB adapter's bus holds the gateway alone";
            return std::nullopt;
        }
        choice.address = ParseBusAddress(*words.address, error);
        if (!choice.address) {
            return std::nullopt;
        }
    }
    choice.scanRange = ScanRangeFor(choice.bus.has_value(), choice.address);
    return choice;
}

DriverRequest DriverRequestFor(const ConnectionChoice& choice,
                               std::optional<std::uint16_t> vendorId) {
    DriverRequest request;
    request.simulation = choice.simulation;
    if (!choice.simulation) {
        request.bus = choice.bus;
    }
    request.vendorId = vendorId;
    return request;
}

std::optional<int> ParseBusAddress(std::string_view text, std::string& error) {
    const std::string given(text);
    const auto value = ParseNumber<int>(text, 0);
    if (!value) {
        error = "--address: '" + given + "' is not an I2C address, e.g. --address=0x10";
        return std::nullopt;
    }
    if (*value < RegularAddresses.first || *value > RegularAddresses.last) {
        error = "--address: " + given + " is outside " + RangeText(RegularAddresses) +
                ", the addresses a device may use";
        return std::nullopt;
    }
    return value;
}

ScanRange ScanRangeFor(bool onBus, std::optional<int> namedAddress) {
    if (namedAddress) {
        return {*namedAddress, *namedAddress};
    }
    return onBus ? RegularAddresses : ScanRange{};
}

std::string AddressText(int address) {
    return "0x" + HexDigits(static_cast<unsigned>(address), 2);
}

std::string RangeText(ScanRange range) {
    return AddressText(range.first) + " to " + AddressText(range.last);
}

}  // namespace tmv14

/*
 * Turns the typed connection options into a checked choice and later opens the driver for it. Both
 * halves work from one table: ChooseConnection finds the row, lets its take function fill in the
 * choice, and then applies the address rules common to the kinds. OpenConnection calls the open
 * function of the same row, found again by the index kept in the choice. Refusals travel back as
 * an empty result with the text in the error argument.
 */
#include "link/connection_options.h"

#include <array>

#include "model/number_text.h"

namespace tmv14 {
namespace {

// Leaves sharedBus unset, so ChooseConnection refuses --address for this kind and takes the
// default scan range.
bool TakeUsb(std::string_view, ConnectionChoice&, std::string&) {
    return true;
}

Driver OpenUsb(const ConnectionChoice&, const DriverSettings& settings) {
    return MakeUsbDriver(settings.vendorId, settings.trace);
}

// A setup that names a bus makes the simulation behave like --bus: the bus counts as shared and as
// staying. Without a bench in the setup nothing can be plugged or unplugged, so the adapters are
// fixed.
bool TakeSimulation(std::string_view value, ConnectionChoice& choice, std::string& error) {
    std::string why;
    choice.simulation = ParseSimSetup(value, why);
    if (!choice.simulation) {
        error = "bad --simulate setup: " + why;
        return false;
    }
    choice.sharedBus = choice.simulation->bus;
    choice.busStays = choice.simulation->bus.has_value();
    choice.adaptersFixed = choice.simulation->bench.empty();
    return true;
}

Driver OpenSimulation(const ConnectionChoice& choice, const DriverSettings& settings) {
    return MakeSimulatorDriver(choice.simulation.value_or(SimSetup{}), settings.trace);
}

bool TakeBus(std::string_view value, ConnectionChoice& choice, std::string&) {
    choice.sharedBus = std::string(value);
    choice.busStays = true;
    return true;
}

Driver OpenBus(const ConnectionChoice& choice, const DriverSettings& settings) {
    return MakeBusDriver(choice.value, settings.trace, settings.busProblem);
}

// The row without an option must stay first: ChooseConnection starts from index 0 and reads a
// nonzero index as an option already taken.
constexpr std::array Kinds{
    ConnectionKind{"", "", false, "", "", "reach the gateway through the USB-to-I2C adapter",
                   TakeUsb, OpenUsb},
    ConnectionKind{"--simulate", "SETUP", true, "", "",
                   "use a simulated adapter and gateway instead of USB hardware", TakeSimulation,
                   OpenSimulation},
    ConnectionKind{"--bus", "/dev/i2c-N", false, "the path of an I2C bus node", "/dev/i2c-1",
                   "reach the gateway on this Linux I2C bus instead of the USB adapter", TakeBus,
                   OpenBus},
};

}  // namespace

std::span<const ConnectionKind> ConnectionKinds() {
    return Kinds;
}

std::string OptionSynopsis(const ConnectionKind& kind) {
    const std::string value(kind.valueName);
    return std::string(kind.option) + (kind.valueOptional ? "[=" + value + "]" : "=" + value);
}

// For --bus this gives "--bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1".
std::string MissingValueText(const ConnectionKind& kind) {
    return std::string(kind.option) + " needs " + std::string(kind.valueWhat) + ", e.g. " +
           std::string(kind.option) + "=" + std::string(kind.example);
}

std::optional<ConnectionChoice> ChooseConnection(const ConnectionWords& words, std::string& error) {
    ConnectionChoice choice;  // row 0 until an option names another
    for (std::size_t row = 0; row < Kinds.size(); ++row) {
        const ConnectionKind& kind = Kinds[row];
        const auto given = kind.option.empty() ? words.kinds.end() : words.kinds.find(kind.option);
        if (given == words.kinds.end()) {
            continue;
        }
        if (given->second.empty() && !kind.valueOptional) {
            error = MissingValueText(kind);
            return std::nullopt;
        }
        // The row with no option never gets this far, so a nonzero kind means an earlier row
        // matched. The message follows table order, not typing order: "--simulate excludes --bus".
        if (choice.kind != 0) {
            error =
                std::string(Kinds[choice.kind].option) + " excludes " + std::string(kind.option);
            return std::nullopt;
        }
        choice.kind = row;
        choice.value = given->second;
    }
    // Runs for row 0 too, with an empty value. It must come before the address check, which
    // depends on the sharedBus that take sets.
    if (!Kinds[choice.kind].take(choice.value, choice, error)) {
        return std::nullopt;
    }
    if (words.address) {
        if (!choice.sharedBus) {
            error = "--address needs --bus: the USB adapter's bus holds the gateway alone";
            return std::nullopt;
        }
        choice.address = ParseBusAddress(*words.address, error);
        if (!choice.address) {
            return std::nullopt;
        }
    }
    choice.scanRange = ScanRangeFor(choice.sharedBus.has_value(), choice.address);
    return choice;
}

Driver OpenConnection(const ConnectionChoice& choice, const DriverSettings& settings) {
    return Kinds.at(choice.kind).open(choice, settings);
}

std::optional<I2cAddress> ParseBusAddress(std::string_view text, std::string& error) {
    const std::string given(text);
    // Parsed as an int, which is wider than an address, so 300 reaches the range check and is
    // refused there instead of being cut down to some other address.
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
    return I2cAddress(*value);
}

ScanRange ScanRangeFor(bool sharedBus, std::optional<I2cAddress> namedAddress) {
    // A named address wins over the kind of bus. Both ends of a range are included, so equal ends
    // probe that one address.
    if (namedAddress) {
        return {namedAddress->Value(), namedAddress->Value()};
    }
    return sharedBus ? RegularAddresses : ScanRange{};
}

std::string RangeText(ScanRange range) {
    return AddressText(I2cAddress(range.first)) + " to " + AddressText(I2cAddress(range.last));
}

}  // namespace tmv14

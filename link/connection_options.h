#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/driver.h"
#include "link/sim_setup.h"
#include "link/transactions.h"

namespace tmv14 {

// --simulate[=SETUP], --bus=/dev/i2c-N and --address=0xNN as typed; each is set when given.
// Both programs read their words into this and leave the rules to ChooseConnection.
struct ConnectionWords {
    std::optional<std::string> simulate;  // the SETUP, empty for a bare --simulate
    std::optional<std::string> bus;
    std::optional<std::string> address;
};

// What the words choose to talk to.
struct ConnectionChoice {
    std::optional<SimSetup> simulation;  // set: the simulator replaces the hardware
    // The Linux I2C bus node the gateway is on, also when the simulator stands in for it. Such a
    // bus may carry other devices.
    std::optional<std::string> bus;
    std::optional<int> address;  // the gateway's 7-bit address, when named
    ScanRange scanRange{};       // the addresses a connection probes
};

inline constexpr std::string_view NoBusPath =
    "--bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1";

// The choice the words make; nothing when they break a rule, with the refusal in `error`.
std::optional<ConnectionChoice> ChooseConnection(const ConnectionWords& words, std::string& error);

// The driver that talks to what `choice` names.
DriverRequest DriverRequestFor(const ConnectionChoice& choice,
                               std::optional<std::uint16_t> vendorId);

// The 7-bit address of --address=0xNN (or decimal), within RegularAddresses; else empty, with
// the reason in `error`.
std::optional<int> ParseBusAddress(std::string_view text, std::string& error);

// The addresses a connection probes: the named one alone, else RegularAddresses on a Linux bus,
// else every address of the USB adapter's bus, where the gateway is alone.
ScanRange ScanRangeFor(bool onBus, std::optional<int> namedAddress);

// "0x10": a 7-bit I2C address as messages name it.
std::string AddressText(int address);

// "0x08 to 0x77": the 7-bit addresses of `range` as messages name them.
std::string RangeText(ScanRange range);

}  // namespace tmv14

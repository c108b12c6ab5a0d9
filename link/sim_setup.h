#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/products.h"

namespace tmv14 {

// Faults the simulated adapter can inject into register traffic: transfers of more than the
// two bytes a probe moves, so that a scan still finds the gateway.
enum class SimFault {
    None,
    LostReply,        // the reply to a register read request never arrives
    ShortWrite,       // a register write report is sent one byte short
    CorruptReadBack,  // the first byte of a register read comes back inverted
    UnplugOnWrite,    // the adapter is pulled out while a register write is sent
    LostReadBack,     // like LostReply, but only once a register write was made
};

// One adapter of a bench run: its bus holds a fresh gateway, or none, and it has its own fault.
struct SimBenchAdapter {
    bool gateway = true;
    SimFault fault = SimFault::None;
};

struct SimSetup {
    std::uint32_t productId = ProductId::Small70;
    int adapterCount = 1;
    std::vector<int> deviceAddresses{0x10};  // 7-bit addresses of the devices on the bus
    SimFault fault = SimFault::None;
    std::chrono::microseconds transferLatency{0};  // added to every report read or written
    bool realTime = false;  // pauses and read timeouts take real time instead of being recorded
    // Stored from register 8 on in every device at start.
    std::vector<std::uint8_t> presetRegisters{};
    // When not empty: adapters plugged in one at a time in this order instead of `adapterCount`,
    // the first at start, each further one by ChangeAtBench.
    std::vector<SimBenchAdapter> bench{};
    // When not 0: the reply to this report (counting every report taken, from 1) comes late:
    // the read that waits for it times out, and the reply is queued just after.
    int lateReport = 0;
    // When not 0: the adapter is pulled out as this report is sent.
    int unplugReport = 0;
    // Set: the simulator stands in for this Linux I2C bus node instead of a USB adapter, and the
    // bench swaps gateways on it while it stays.
    std::optional<std::string> bus{};
};

// How to write a SETUP for --simulate, and what the simulator is without one.
std::string SimSetupHelp();

// Parses a SETUP text. On a malformed text returns nullopt and says why in `error`.
std::optional<SimSetup> ParseSimSetup(std::string_view text, std::string& error);

}  // namespace tmv14

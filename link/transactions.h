#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "link/adapter.h"
#include "link/reports.h"
#include "model/register_codec.h"

namespace tmv14 {

enum class WriteOutcome {
    Verified,        // the four bytes read back equal the four written
    WriteFailed,     // the write report was not written in full; no read-back was made
    ReadBackFailed,  // the read reply did not arrive in full or byte 1 does not say four bytes
    Mismatch,        // the four bytes were read back but differ
    AdapterLost,     // the adapter was pulled out during the transaction
};

// The gateway needs this long after a register write before it answers again.
inline constexpr std::chrono::milliseconds WriteSettleTime{100};

// Writes the block to registers 8-11 of the gateway at `gateway`, pauses, and verifies it by
// reading it back. Blocks for up to three read timeouts plus the pause.
WriteOutcome WriteRegisterBlock(Adapter& adapter, AdapterHandle handle, I2cAddress gateway,
                                const RegisterBlock& block);

// Reads registers 8-11 of the gateway at `gateway`. Empty unless the read reply reports
// four bytes read in byte 1 and reaches as far as the block's last byte; AdapterGone then
// tells whether the adapter was pulled out.
std::optional<RegisterBlock> ReadRegisterBlock(Adapter& adapter, AdapterHandle handle,
                                               I2cAddress gateway);

// Called before each address of the scan is probed; returning false ends the scan as if no
// device had answered.
using ScanProgress = std::function<bool(int address)>;

struct GatewayScan {
    std::optional<I2cAddress> gateway;  // the first device that answered
    bool adapterGone = false;           // the scan ended because the adapter was pulled out
};

// The 7-bit addresses a scan probes, both ends included.
struct ScanRange {
    int first = FirstDeviceAddress;
    int last = LastDeviceAddress;
    bool operator==(const ScanRange&) const = default;
};

// What i2cdetect scans by default: a shared bus keeps the others for special purposes.
inline constexpr ScanRange RegularAddresses{0x08, 0x77};

// Probes the addresses of `range` in order until a device answers, `progress` cancels the scan
// or the adapter turns out to be gone.
GatewayScan ScanForGateway(Adapter& adapter, AdapterHandle handle,
                           const ScanProgress& progress = {}, ScanRange range = {});

}  // namespace tmv14

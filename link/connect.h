#pragma once

#include <cstdint>
#include <optional>

#include "link/adapter.h"
#include "link/i2c_address.h"
#include "link/transactions.h"

namespace tmv14 {

enum class ConnectOutcome {
    NoAdapter,        // no adapter could be opened
    TooManyAdapters,  // an adapter was opened, but not exactly one is attached
    NoGateway,        // the adapter is ready, but no address answered (or the scan was cancelled)
    AdapterLost,      // the adapter was pulled out during the scan
    Connected,        // a gateway answered
};

struct ConnectResult {
    ConnectOutcome outcome = ConnectOutcome::NoAdapter;
    AdapterHandle handle = nullptr;     // the opened adapter; nullptr only with NoAdapter
    std::optional<I2cAddress> gateway;  // the gateway's address; set only when Connected
};

// The read timeout a connection sets on its adapter.
inline constexpr std::uint32_t ConnectReadTimeoutMs = 1000;

// Opens the adapter, sets its read timeout, checks that exactly one adapter is attached,
// enables its I2C and scans `range` for the gateway. The caller owns the returned handle,
// whatever the outcome.
ConnectResult ConnectGateway(Adapter& adapter, const ScanProgress& progress = {},
                             ScanRange range = {});

}  // namespace tmv14

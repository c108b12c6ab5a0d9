#pragma once

#include <csignal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "link/adapter.h"
#include "link/driver.h"
#include "link/i2c_address.h"
#include "link/transactions.h"
#include "model/switch_settings.h"

namespace tmv14::cli {

// What every command works with. Output goes to `out` (one JSON document with `json`), messages
// about failures to `err`.
struct Context {
    Adapter& adapter;
    std::function<std::vector<AttachedAdapter>()> listAdapters;
    // Blocks until an adapter may have come or gone, or for a short while.
    std::function<void()> waitForDeviceChange;
    std::ostream& out;
    std::ostream& err;
    bool json = false;
    int language = LanguageEnglish;  // of the mode names
    ScanRange scanRange{};           // the addresses a connection probes
    // Asked before the registers of the device found are written; none: go ahead.
    std::function<bool(I2cAddress device)> confirmWrite{};
    // Nonzero once the user asked to stop (Ctrl-C, SIGTERM); a scan then ends at the next probe.
    const volatile std::sig_atomic_t* stop = nullptr;
    // No adapter ever comes or goes (a simulation without a bench): waiting for one is in vain.
    bool adaptersFixed = false;
    // The adapters are buses, which stay while the gateways on them are swapped.
    bool busStays = false;
    // The bus node on a bus; empty for USB adapters, which listAdapters names.
    std::string busNode{};
    // Puts a question on the terminal and returns the answer; nothing at the end of the input or
    // on Ctrl-C. Unset when there is no terminal to ask.
    std::function<std::optional<std::string>(const std::string& question)> ask{};
};

}  // namespace tmv14::cli

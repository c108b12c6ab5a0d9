#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "link/adapter.h"
#include "link/driver.h"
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
    // Asked before the registers of the device at a 7-bit address are written; none: go ahead.
    std::function<bool(int address)> confirmWrite{};
    // Nonzero once the user asked to stop (Ctrl-C, SIGTERM); a scan then ends at the next probe.
    const volatile std::sig_atomic_t* stop = nullptr;
    // No adapter ever comes or goes (a simulation without a bench): waiting for one is in vain.
    bool adaptersFixed = false;
    // --bus: the adapters are the kernel's I2C buses, which stay while the gateways on them are
    // swapped.
    bool onBus = false;
};

// Prints the attached adapters; on --bus, the I2C buses.
ExitCode ListAdapters(Context& context);

// Connects as the dialog does and prints the gateway's 7-bit address.
ExitCode ScanGateway(Context& context);

// Prints the register block in bytes and words; with `saveTo`, also saves them as a .cfg the dialog
// opens to the same settings.
ExitCode ReadGateway(Context& context, const std::optional<std::filesystem::path>& saveTo);

struct WriteRequest {
    // The settings of a .cfg, or else of settings forms; without a Function 2 form, Function 2
    // keeps what the gateway holds.
    std::optional<std::filesystem::path> file;
    std::optional<std::string> function1Form;
    std::optional<std::string> function2Form;
    bool dryRun = false;
    bool strict = false;  // a .cfg value outside its list refuses the file instead of a warning
};

// Reads the gateway, prints the difference to the wanted settings, then writes and verifies
// them. A dry run prints the reports of the write instead of sending them.
ExitCode WriteGateway(Context& context, const WriteRequest& request);

// Compares the gateway with a .cfg: Success when equal, Mismatch with the difference.
ExitCode VerifyGateway(Context& context, const std::filesystem::path& file);

// The codec without an adapter: four register bytes in hex to words.
ExitCode DecodeBytes(Context& context, const std::vector<std::string>& bytes);

// The codec without an adapter: settings forms to the four register bytes.
ExitCode EncodeForms(Context& context, const std::string& function1Form,
                     const std::optional<std::string>& function2Form);

}  // namespace tmv14::cli

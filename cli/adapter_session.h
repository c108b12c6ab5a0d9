#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/context.h"
#include "link/connect.h"

namespace tmv14::cli {

// The adapter opened and scanned for the gateway as the dialog connects; closed when the command
// ends, whatever the outcome.
class AdapterSession {
public:
    explicit AdapterSession(Context& context);
    ~AdapterSession();
    AdapterSession(const AdapterSession&) = delete;
    AdapterSession& operator=(const AdapterSession&) = delete;

    const ConnectResult& Result() const { return result_; }
    AdapterHandle Handle() const { return result_.handle; }
    // The gateway found; asked only once it connected.
    I2cAddress Gateway() const { return result_.gateway.value(); }

private:
    Adapter& adapter_;
    ConnectResult result_;
};

// Scan progress that goes on until `*stop` is set; with no `stop`, until the scan ends by itself.
ScanProgress UntilStopped(const volatile std::sig_atomic_t* stop);

// Whether the user asked to stop (Ctrl-C, SIGTERM).
bool StopAsked(const Context& context);

// The register write and its read-back, with Ctrl-C and SIGTERM held until both are done.
WriteOutcome WriteWholly(Adapter& adapter, AdapterHandle handle, I2cAddress gateway,
                         const RegisterBlock& block);

Failure AdapterLostFailure();
Failure InterruptedFailure();

// The message of a write the user declined.
inline constexpr std::string_view NotConfirmed = "nothing written: the write was not confirmed";

// Why a connection over `range` failed, none when it did not. With `stopped` (the user cut the
// scan short), finding no gateway counts as interrupted, not as no gateway.
std::optional<Failure> ConnectFailure(ConnectOutcome outcome, ScanRange range, bool stopped);

// Why a write did not end verified; Success with no message when it did.
Failure WriteFailure(WriteOutcome outcome);

}  // namespace tmv14::cli

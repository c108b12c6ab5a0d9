/*
 * Turns the connect and write outcomes of the link layer into exit codes and messages, and ties an
 * open adapter to the life of a session object. ConnectFailure comes before a write: only when it
 * returns none is there a gateway to hand to WriteWholly, whose outcome then goes to WriteFailure.
 * UntilStopped and StopAsked read a stop flag that signal handling can set at any moment, and both
 * take a null pointer as "never stopped".
 */
#include "cli/adapter_session.h"

#include "link/connection_options.h"

namespace tmv14::cli {
namespace {

// Failures that add nothing to what --help says of their exit code.
Failure AsInHelp(ExitCode code) {
    return {code, std::string(ExitCodeMeaning(code))};
}

// A single address is named alone, the default range in decimal, and any other range in the words
// of RangeText.
std::string NoGatewayMessage(ScanRange range) {
    if (range.first == range.last) {
        return "no gateway answered at " + AddressText(I2cAddress(range.first));
    }
    if (range == ScanRange{}) {
        return "no gateway answered at addresses " + std::to_string(range.first) + " to " +
               std::to_string(range.last);
    }
    return "no gateway answered at addresses " + RangeText(range);
}

}  // namespace

// `adapter_` is declared before `result_` and so is bound by the time ConnectGateway uses it; keep
// that order.
AdapterSession::AdapterSession(Context& context)
    : adapter_(context.adapter),
      result_(ConnectGateway(adapter_, UntilStopped(context.stop), context.scanRange)) {}

// Runs after a failed connect too, with whatever handle the result holds.
AdapterSession::~AdapterSession() {
    adapter_.CloseAdapter(result_.handle);
}

ScanProgress UntilStopped(const volatile std::sig_atomic_t* stop) {
    // The lambda copies the pointer, not the flag, so each call sees the current value; the flag
    // must outlive the scan.
    return [stop](int) { return !stop || !*stop; };
}

bool StopAsked(const Context& context) {
    return context.stop && *context.stop;
}

// Cut short, the gateway could keep settings that nobody checked.
WriteOutcome WriteWholly(Adapter& adapter, AdapterHandle handle, I2cAddress gateway,
                         const RegisterBlock& block) {
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A blocked signal stays pending and arrives when the mask is put back, after the read-back.
    // Restoring `previous` instead of unblocking keeps signals held that the caller had already
    // blocked.
    sigprocmask(SIG_BLOCK, &stopSignals, &previous);
    const WriteOutcome outcome = WriteRegisterBlock(adapter, handle, gateway, block);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return outcome;
}

Failure AdapterLostFailure() {
    return {ExitCode::AdapterLost, "the adapter was unplugged"};
}

Failure InterruptedFailure() {
    return {ExitCode::Interrupted, "interrupted; nothing was written"};
}

std::optional<Failure> ConnectFailure(ConnectOutcome outcome, ScanRange range, bool stopped) {
    // A stop matters only when no gateway was found; a connection made before it still counts as
    // connected.
    if (stopped && outcome == ConnectOutcome::NoGateway) {
        return InterruptedFailure();
    }
    switch (outcome) {
        case ConnectOutcome::NoAdapter:
            return AsInHelp(ExitCode::NoAdapter);
        case ConnectOutcome::TooManyAdapters:
            return Failure{ExitCode::SeveralAdapters,
                           "not exactly one adapter attached; attach only one"};
        case ConnectOutcome::NoGateway:
            return Failure{ExitCode::NoGateway, NoGatewayMessage(range)};
        case ConnectOutcome::AdapterLost:
            return AdapterLostFailure();
        case ConnectOutcome::Connected:
            return std::nullopt;
    }
    return std::nullopt;
}

Failure WriteFailure(WriteOutcome outcome) {
    switch (outcome) {
        case WriteOutcome::WriteFailed:
            return AsInHelp(ExitCode::WriteFailed);
        case WriteOutcome::ReadBackFailed:
            return AsInHelp(ExitCode::ReadBackFailed);
        case WriteOutcome::Mismatch:
            return {ExitCode::Mismatch, "the gateway read back other bytes than were written"};
        case WriteOutcome::AdapterLost:
            return AdapterLostFailure();
        case WriteOutcome::Verified:
            break;
    }
    // Verified breaks out to here, so callers can use the code without testing for success first.
    return {ExitCode::Success, {}};
}

}  // namespace tmv14::cli

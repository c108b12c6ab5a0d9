#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "cli/context.h"
#include "link/connect.h"
#include "link/connection_options.h"
#include "model/register_codec.h"

namespace tmv14::cli {

// The local time in ISO 8601 with its zone: "2026-12-18T05:06:40+01:00".
std::string LocalTime();

// The outcomes of the gateways a run took, counted.
class Tally {
public:
    void Count(ExitCode outcome);
    int Done() const { return done_; }
    bool AnyFailed() const;
    // "3 gateways: 1 no-gateway, 2 verified"
    std::string Line() const;
    // The same as "summary" (each outcome's count) and "total" of `document`.
    void AddTo(nlohmann::json& document) const;

private:
    int done_ = 0;
    std::map<std::string_view, int> outcomes_;
};

// One gateway's turn at the bench.
struct BenchTurn {
    ConnectResult connected;
    std::string adapter;              // the adapter's name while it was there (AdapterName)
    bool stopped = false;             // Ctrl-C came before a gateway answered: nothing was done
    std::optional<ExitCode> outcome;  // how it ended; none when the user declined the write
};

// The bench where gateways come one after another: on USB adapters plugged in and pulled out
// in turn, or on a bus that stays while gateways are connected to it and disconnected. Says once
// on `err` what the technician does when it waits for an adapter and for a gateway.
class Bench {
public:
    explicit Bench(Context& context);

    // Waits until an adapter is attached; false when a stop came first.
    bool AwaitAdapter();

    // Connects to the gateway at `address`, else at the address watched on a bus that stays,
    // else over the context's scan range, and writes and verifies `block` there. The caller
    // closes the turn's adapter.
    BenchTurn Take(const RegisterBlock& block, std::optional<I2cAddress> address = std::nullopt);

    // After a turn, waits until the next gateway can come. On a bus that stays, until one answers
    // at `next` (else at the watched address), once the one just done has stopped answering
    // when it is there; else until this adapter is pulled out. False when a bus has no address to
    // watch: the run ends.
    bool AwaitNext(const ConnectResult& connected, std::optional<I2cAddress> next = std::nullopt);

    // The gateway that answers now at `address` (else at the watched address; on USB anywhere),
    // left open for the caller to close; nothing when none answers, or on a bus with no address
    // to look at. A run that goes on where another ended finds this way the gateway done last.
    std::optional<ConnectResult> GatewayInPlace(std::optional<I2cAddress> address);

private:
    // The adapter a turn is taken on: the bus node, else the one USB adapter attached.
    std::string AdapterName() const;

    enum class WaitingFor { Adapter, Gateway };

    void Wait(WaitingFor what);
    // The one address `address` names, else the watched one; else the context's scan range.
    ScanRange RangeAt(std::optional<I2cAddress> address) const;
    void AwaitGateway(AdapterHandle handle, I2cAddress address, bool answering);
    std::optional<ExitCode> Write(const ConnectResult& connected, ScanRange range,
                                  const RegisterBlock& block);

    Context& context_;
    bool toldAdapter_ = false;
    bool toldGateway_ = false;
    WriteConsent consent_;
    // On a bus that stays each next gateway is awaited at one address: the named one, or the
    // first that answered.
    std::optional<I2cAddress> watched_;
};

}  // namespace tmv14::cli

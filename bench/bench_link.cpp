// Transfers and wall time of the gateway scan, a register write and a register read through
// the simulated adapter with a fixed latency per report, against the protocol's floor
// (transfers x latency, plus the pause after a write).
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"

using namespace tmv14;
using Clock = std::chrono::steady_clock;

namespace {

// Both the delay given to the simulator and the price per transfer in the floor, so the two must
// stay one constant.
constexpr auto Latency = std::chrono::milliseconds(1);

struct Measure {
    int transfers;
    int pauseMs;
    double wallMs;
};

// Runs `work` to its end before returning, so the callers' lambdas can capture locals by reference
// and their results are ready afterwards.
Measure Run(SimAdapter& sim, const std::function<void()>& work) {
    // Drops earlier calls, such as opening the adapter, so the transcript counts this run alone.
    sim.ClearTranscript();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the bus is idle before each run
    const auto start = Clock::now();
    work();
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    int transfers = 0;
    int pauseMs = 0;
    for (const auto& call : sim.Transcript()) {
        // The comparison adds 1 for a read or write and 0 for other calls; a pause instead adds
        // its length in milliseconds, kept in `result`.
        transfers += call.op == SimCall::Op::Read || call.op == SimCall::Op::Write;
        pauseMs += call.op == SimCall::Op::Pause ? static_cast<int>(call.result) : 0;
    }
    return {transfers, pauseMs, wallMs};
}

void Report(const char* what, std::uint32_t product, int address, const Measure& m) {
    // With 1 ms latency, 40 transfers and a 10 ms pause give a floor of 50 ms; a wall time of 52
    // ms is then 4% overhead.
    const double floorMs =
        m.transfers * std::chrono::duration<double, std::milli>(Latency).count() + m.pauseMs;
    std::printf(
        "%-6s 0x%04X  A=%-3d  transfers %4d  wall %8.2f ms  floor %8.2f ms  overhead %5.2f%%\n",
        what, product, address, m.transfers, m.wallMs, floorMs,
        100.0 * (m.wallMs - floorMs) / floorMs);
}

}  // namespace

int main() {
    for (std::uint32_t product : {ProductId::Small70, ProductId::Large73}) {
        for (int address : {1, 16, 127}) {
            SimSetup setup;
            setup.productId = product;
            setup.deviceAddresses = {address};
            setup.transferLatency = Latency;
            setup.realTime = true;
            // A fresh simulator for each product and address, so no registers or transcript carry
            // over.
            SimAdapter sim(setup);
            AdapterHandle handle = sim.OpenAdapter();
            sim.SetAdapterReadTimeout(handle, 1000);
            std::optional<I2cAddress> gateway;
            Report("scan", product, address, Run(sim, [&] {
                       EnableI2C(sim, handle);
                       gateway = ScanForGateway(sim, handle).gateway;
                   }));
            // An empty optional also differs from the address, so this catches both no gateway and
            // a wrong one, and lets the code below dereference `gateway`.
            if (gateway != I2cAddress(address)) {
                std::fprintf(stderr, "gateway not found at %d\n", address);
                return 1;
            }
            const RegisterBlock block{0x54, 0x86, 0x03, 0x14};
            Report("write", product, address, Run(sim, [&] {
                       if (WriteRegisterBlock(sim, handle, *gateway, block) !=
                           WriteOutcome::Verified) {
                           std::fprintf(stderr, "write not verified\n");
                       }
                   }));
            Report("read", product, address, Run(sim, [&] {
                       // Relies on the write above: the same simulator must still hold `block`.
                       if (ReadRegisterBlock(sim, handle, *gateway) != block) {
                           std::fprintf(stderr, "read gave another block\n");
                       }
                   }));
        }
    }
    return 0;
}

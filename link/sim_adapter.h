#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "link/adapter.h"
#include "link/report_engine.h"
#include "link/sim_bus.h"
#include "link/sim_setup.h"

namespace tmv14 {

// One call made to the simulated adapter, for tests and traces.
struct SimCall {
    enum class Op { Open, Close, Read, Write, Count, ProductId, SetTimeout, Pause };
    Op op;
    AdapterHandle handle = nullptr;
    std::uint32_t length = 0;         // Read, Write: the length asked for
    std::vector<std::uint8_t> bytes;  // Write: the bytes sent; Read: the bytes delivered
    std::uint32_t result = 0;         // the operation's result; SetTimeout, Pause: milliseconds
};

// An in-process model of the adapters and the I2C bus behind them: the plugs, the bench, the
// faults and a transcript of every call, over the report engine on a simulated bus.
class SimAdapter final : public Adapter {
public:
    explicit SimAdapter(SimSetup setup = {});
    ~SimAdapter() override;

    AdapterHandle OpenAdapter() override;
    void CloseAdapter(AdapterHandle handle) override;
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe, std::uint8_t* buffer,
                                    std::uint32_t length) override;
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                     const std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t CountAdapters() override;
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override;
    void SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) override;
    bool AdapterGone(AdapterHandle handle) override;
    void Pause(std::chrono::milliseconds duration) override;

    // Pulls out the first attached adapter and tells the device-change listener.
    void Unplug();
    // Attaches a new adapter behind the others and tells the device-change listener.
    void PlugIn();
    void SetFault(SimFault fault) { setup_.fault = fault; }
    // What the person at a bench does while the program waits: pulls out the bench adapter once
    // the program has opened it, or, with none attached, plugs in the next, telling the
    // device-change listener. On a bus (SimSetup::bus) the bus stays: the gateway is disconnected
    // once the program has sent a report since it was connected, or, with none there, the next
    // is connected, which nothing announces.
    void ChangeAtBench();
    // Called on every plug or unplug, like the system's device-change notification.
    void SetDeviceChangeListener(std::function<void()> listener);

    // The device at a 7-bit address, or nullptr.
    SimI2cDevice* Device(int address) { return bus_.Device(address); }
    const std::vector<SimCall>& Transcript() const { return transcript_; }
    // Keeps at least the last `calls` calls and at most twice as many; without a limit, all.
    void LimitTranscript(std::size_t calls) { transcriptLimit_ = calls; }
    void ClearTranscript() { transcript_.clear(); }
    const SimSetup& Setup() const { return setup_; }
    // Product ids of the attached adapters, in the order OpenAdapter would take them.
    std::vector<std::uint32_t> AttachedProductIds() const;

private:
    struct Plug;
    class Port;
    class BusTransport;

    void Transfer();
    // Takes the engine's next reply for `handle` away; empty when none is queued.
    std::vector<std::uint8_t> TakeReply(AdapterHandle handle);
    void AttachPlug();
    Plug* PlugOpenedAs(AdapterHandle handle);
    void Record(SimCall call);
    void NotifyDeviceChange();
    void ResetBus(bool withDevices);
    void PlugNextBenchAdapter();
    void ConnectNextBenchGateway();
    void SwapGatewayAtBench();

    SimSetup setup_;
    SimI2cBus bus_;
    std::vector<std::shared_ptr<Plug>> plugs_;  // attached adapters, first is opened first
    ReportEngine engine_;
    std::vector<SimCall> transcript_;
    std::size_t transcriptLimit_ = 0;  // 0: no limit
    std::function<void()> deviceChangeListener_;
    std::chrono::steady_clock::time_point busFreeAt_;
    std::size_t benchPlugged_ = 0;  // bench adapters plugged in so far
    int reportsTaken_ = 0;
    int reportsAtSwap_ = 0;         // reportsTaken_ when the bench gateway was last connected
    bool benchGatewayOn_ = false;   // a bench gateway is connected to the bus
    bool registerWritten_ = false;  // since the bus was last reset
    bool replyLost_ = false;        // the last report's reply is not to arrive
};

}  // namespace tmv14

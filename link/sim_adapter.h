#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "link/adapter.h"
#include "link/products.h"
#include "link/sim_bus.h"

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
};

// How to write a SETUP for --simulate, and what the simulator is without one.
std::string SimSetupHelp();

// Parses a SETUP text. On a malformed text returns nullopt and says why in `error`.
std::optional<SimSetup> ParseSimSetup(std::string_view text, std::string& error);

// One call made to the simulated adapter, for tests and traces.
struct SimCall {
    enum class Op { Open, Close, Read, Write, Count, ProductId, SetTimeout, Pause };
    Op op;
    AdapterHandle handle = nullptr;
    std::uint32_t length = 0;         // Read, Write: the length asked for
    std::vector<std::uint8_t> bytes;  // Write: the bytes sent; Read: the bytes delivered
    std::uint32_t result = 0;         // the operation's result; SetTimeout, Pause: milliseconds
};

// An in-process model of the adapter and the I2C bus behind it. It answers the enable, write and
// read-request reports as the adapter does.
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
    // the program has opened it, or, with none attached, plugs in the next. Tells the
    // device-change listener.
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
    struct OpenedAdapter;

    OpenedAdapter* Live(AdapterHandle handle);
    OpenedAdapter* Given(AdapterHandle handle);
    void Transfer();
    void AttachPlug();
    // Carries one report out on the bus; returns the adapter's reply, empty for none.
    std::vector<std::uint8_t> Execute(Plug& plug, const std::uint8_t* report, std::uint32_t size);
    std::vector<std::uint8_t> ExecuteWrite(const std::uint8_t* report, std::uint32_t size,
                                           bool busOn);
    std::vector<std::uint8_t> ExecuteRead(const std::uint8_t* report, std::uint32_t size,
                                          bool busOn);
    void Record(SimCall call);
    void NotifyDeviceChange();
    void ResetBus(bool withDevices);
    void PlugNextBenchAdapter();

    SimSetup setup_;
    SimI2cBus bus_;
    std::vector<std::unique_ptr<Plug>> plugs_;  // attached adapters, first is opened first
    // Every handle ever given out stays allocated, so a new one never repeats an old value.
    std::vector<std::unique_ptr<OpenedAdapter>> opened_;
    std::vector<SimCall> transcript_;
    std::size_t transcriptLimit_ = 0;  // 0: no limit
    std::function<void()> deviceChangeListener_;
    std::chrono::steady_clock::time_point busFreeAt_;
    std::size_t benchPlugged_ = 0;  // bench adapters plugged in so far
    int reportsTaken_ = 0;
    bool registerWritten_ = false;  // since the bus was last reset
};

}  // namespace tmv14

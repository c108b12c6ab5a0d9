/*
 * Simulates plugged-in adapters by wrapping a report engine. A call finds its plug by handle, is
 * noted in the transcript, and goes on to engine_, which opens the first plug through Port and
 * reaches the simulated bus through BusTransport. Lost and corrupted replies start in
 * BusTransport::ReadRegisters; pulled plugs, short writes and late replies are made in
 * WriteAdapterReport, around the engine. plugs_ owns the plugs and the transports only watch them,
 * so erasing a plug is what makes its transport report itself gone. No lock guards this state, so
 * calls from several threads must be serialised outside.
 */
#include "link/sim_adapter.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "link/reports.h"
#include "model/register_codec.h"

namespace tmv14 {

// What the simulation keeps for one attached adapter beside the engine's own state. A held-back
// reply waits in lateReply, moves to arrived when a read comes back empty, and is delivered by the
// read after that.
struct SimAdapter::Plug {
    std::uint32_t productId = 0;
    std::optional<std::vector<std::uint8_t>> lateReply;  // arrives once a read has timed out
    // A reply that came other than from the engine (late, or for a report cut short): the next
    // read gives it, and the next report taken makes it stale.
    std::optional<std::vector<std::uint8_t>> arrived;
    // The handle of the latest open, null while closed; PlugOpenedAs matches on it.
    AdapterHandle opened = nullptr;
    // Stays set after a close, so ChangeAtBench can still tell that the program has had its turn
    // with this adapter.
    bool used = false;  // opened at least once
    std::uint32_t readTimeoutMs = 0;
};

namespace {

// A write report that stores values, not only points at a register: the only writes that meet
// the write faults.
bool StoresValues(const std::uint8_t* report, std::uint32_t length) {
    // ParseWriteReport does not look at the report id, so it is tested here first.
    if (report[ReportIdOffset] != WriteReport::Id) {
        return false;
    }
    const auto transfer = ParseWriteReport(report, length);
    // The data begin with the register byte: one byte only sets the pointer, two or more store
    // something. A report that does not parse counts as storing nothing.
    return transfer && transfer->data.size() > 1;
}

}  // namespace

// The simulated bus with its byte-level faults, for one plug: gone once that plug is pulled.
// The bus stays while adapters come and go.
class SimAdapter::BusTransport final : public ByteTransport {
public:
    BusTransport(SimAdapter& sim, std::weak_ptr<Plug> plug) : sim_(sim), plug_(std::move(plug)) {}

    // An ordinary bus read, so it also moves the device's register pointer on by the size of the
    // answer. The faults of ReadRegisters do not touch it.
    bool Probe(int address, std::span<std::uint8_t> answer) override {
        return sim_.bus_.Read(address, answer.data(), answer.size());
    }

    bool WriteRegisters(int address, std::uint8_t first,
                        std::span<const std::uint8_t> values) override {
        std::vector<std::uint8_t> bytes{first};
        bytes.insert(bytes.end(), values.begin(), values.end());
        if (!sim_.bus_.Write(address, bytes.data(), bytes.size())) {
            return false;
        }
        // Set only by an acknowledged write with values, and kept until ResetBus. LostReadBack
        // waits for it, so reads before the first stored value still get their replies.
        sim_.registerWritten_ = sim_.registerWritten_ || !values.empty();
        return true;
    }

    // Reads from the device's pointer, as a plain I2C read does.
    bool ReadRegisters(int address, std::optional<std::uint8_t> /*first*/,
                       std::span<std::uint8_t> values) override {
        // Tested before the faults, so an absent device is reported as absent whatever fault is
        // set.
        if (!sim_.Device(address)) {
            return false;
        }
        const SimFault fault = sim_.setup_.fault;
        if (fault == SimFault::LostReply ||
            (fault == SimFault::LostReadBack && sim_.registerWritten_)) {
            // Returns success with the values untouched and the pointer unmoved.
            // WriteAdapterReport sees the flag once the engine returns and throws the reply away.
            sim_.replyLost_ = true;
            return true;
        }
        sim_.bus_.Read(address, values.data(), values.size());
        if (fault == SimFault::CorruptReadBack) {
            // Flips every bit of the first byte, so 0x12 reads as 0xED and cannot match what the
            // register holds. Needs at least one value.
            values[0] ^= 0xFF;
        }
        return true;
    }

    bool Gone() override { return plug_.expired(); }

private:
    SimAdapter& sim_;
    std::weak_ptr<Plug> plug_;
};

// The attached plugs as the engine opens them: the first one, on the simulated bus.
class SimAdapter::Port final : public TransportPort {
public:
    explicit Port(SimAdapter& sim) : sim_(sim) {}

    OpenedTransport Open() override {
        if (sim_.plugs_.empty()) {
            return {};
        }
        // OpenAdapter marks plugs_.front() as opened after the engine succeeds, so the two must
        // pick the same plug.
        const auto& first = sim_.plugs_.front();
        return {std::make_unique<BusTransport>(sim_, first), first->productId};
    }

    std::uint32_t Count() override { return static_cast<std::uint32_t>(sim_.plugs_.size()); }

private:
    SimAdapter& sim_;
};

// With a bench, adapterCount is not used: one adapter is attached, and its bench entry decides the
// fault and whether devices are on the bus. No listener can be set yet, so nothing is announced.
SimAdapter::SimAdapter(SimSetup setup)
    : setup_(std::move(setup)), bus_({}), engine_(std::make_unique<Port>(*this)) {
    if (!setup_.bench.empty()) {
        PlugNextBenchAdapter();
        return;
    }
    ResetBus(true);
    for (int i = 0; i < setup_.adapterCount; ++i) {
        AttachPlug();
    }
}

// Replaces the whole bus, so device pointers handed out by Device() before must be fetched again.
// Written registers are lost and LostReadBack starts afresh.
void SimAdapter::ResetBus(bool withDevices) {
    bus_ = SimI2cBus(withDevices ? setup_.deviceAddresses : std::vector<int>{});
    registerWritten_ = false;
    for (int address : withDevices ? setup_.deviceAddresses : std::vector<int>{}) {
        // Not null, since the bus was just built from the same address list. An address listed
        // twice only gets the same presets again.
        auto& registers = bus_.Device(address)->registers;
        std::ranges::copy(setup_.presetRegisters, registers.begin() + RegisterBlockFirstRegister);
    }
}

// Takes one step per call, so replacing an adapter needs two: one pulls it out, the next plugs in
// its successor. Once the bench entries are used up, further calls leave the bench empty.
void SimAdapter::ChangeAtBench() {
    if (setup_.bench.empty()) {
        return;
    }
    if (setup_.bus) {
        SwapGatewayAtBench();
    } else if (plugs_.empty()) {
        if (benchPlugged_ < setup_.bench.size()) {
            PlugNextBenchAdapter();
            NotifyDeviceChange();
        }
    } else if (plugs_.front()->used) {
        Unplug();
    }
}

// Announces nothing itself; ChangeAtBench does that after it, and the constructor has no one to
// tell.
void SimAdapter::PlugNextBenchAdapter() {
    ConnectNextBenchGateway();
    AttachPlug();
}

// Needs an unused bench entry; the callers test for one first.
void SimAdapter::ConnectNextBenchGateway() {
    const SimBenchAdapter& next = setup_.bench[benchPlugged_++];
    setup_.fault = next.fault;
    ResetBus(next.gateway);
    benchGatewayOn_ = next.gateway;
    // Remembered so that SwapGatewayAtBench can tell whether a report was sent since. Connected at
    // 5 reports, the gateway stays while the count is 5 and goes once it is 6.
    reportsAtSwap_ = reportsTaken_;
}

// The plug and its handle stay valid throughout; only the devices on the bus change. An entry
// without a gateway leaves benchGatewayOn_ false, so the next call goes straight on to the entry
// after it.
void SimAdapter::SwapGatewayAtBench() {
    if (benchGatewayOn_) {
        if (reportsTaken_ > reportsAtSwap_) {
            ResetBus(false);
            benchGatewayOn_ = false;
        }
    } else if (benchPlugged_ < setup_.bench.size()) {
        ConnectNextBenchGateway();
    }
}

void SimAdapter::AttachPlug() {
    auto plug = std::make_shared<Plug>();
    plug->productId = setup_.productId;
    plugs_.push_back(std::move(plug));
}

SimAdapter::~SimAdapter() = default;

// Plugs that are not open hold a null handle, so a null argument must be ruled out or it would
// match one of them. The pointer is good only until the plug is erased, as Unplug does.
SimAdapter::Plug* SimAdapter::PlugOpenedAs(AdapterHandle handle) {
    const auto found = std::ranges::find_if(
        plugs_, [handle](const auto& plug) { return handle && plug->opened == handle; });
    return found != plugs_.end() ? found->get() : nullptr;
}

AdapterHandle SimAdapter::OpenAdapter() {
    const AdapterHandle handle = engine_.OpenAdapter();
    if (handle) {
        // A handle means that Port found a plug, so the list is not empty here.
        Plug& plug = *plugs_.front();
        plug.used = true;
        plug.opened = handle;
    }
    Record({SimCall::Op::Open, handle, 0, {}, 0});
    return handle;
}

void SimAdapter::CloseAdapter(AdapterHandle handle) {
    Record({SimCall::Op::Close, handle, 0, {}, 0});
    if (Plug* plug = PlugOpenedAs(handle)) {
        plug->opened = nullptr;
    }
    // Passed on even when the plug has been pulled, because Unplug closes nothing in the engine.
    engine_.CloseAdapter(handle);
}

void SimAdapter::Transfer() {
    if (setup_.transferLatency.count() <= 0) {
        return;
    }
    // Back-to-back transfers follow each other on the bus clock, so the host's wake-up delay
    // after one sleep is not added to every transfer.
    const auto now = std::chrono::steady_clock::now();
    // With a latency of 2 ms and the bus free at 10 ms, a call at 10.3 ms ends at 12 ms, not 12.3.
    // A call at 15 ms counts as a fresh start and ends at 17 ms. A call made before the bus is
    // free gives a negative difference and queues behind.
    const bool backToBack = now - busFreeAt_ < setup_.transferLatency;
    busFreeAt_ = (backToBack ? busFreeAt_ : now) + setup_.transferLatency;
    std::this_thread::sleep_until(busFreeAt_);
}

// Gives the reply in `arrived` first, then the engine's. Failed reads are recorded too, with a
// count of 0.
std::uint32_t SimAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                            std::uint8_t* buffer, std::uint32_t length) {
    // A pulled or closed handle has no plug; its replies went with it.
    Plug* plug = PlugOpenedAs(handle);
    std::uint32_t count = 0;
    if (plug && pipe == AdapterPipe && length > 0) {
        Transfer();
        if (plug->arrived) {
            // A reply longer than the caller's length is cut, and the rest is dropped with the
            // reset below.
            count = std::min(length, static_cast<std::uint32_t>(plug->arrived->size()));
            std::copy_n(plug->arrived->begin(), count, buffer);
            plug->arrived.reset();
        } else {
            count = engine_.ReadAdapterReport(handle, pipe, buffer, length);
        }
        if (count == 0) {
            if (setup_.realTime) {
                std::this_thread::sleep_for(std::chrono::milliseconds(plug->readTimeoutMs));
            }
            // Done after the count is settled, so this read still comes back empty and the late
            // reply meets the next one.
            plug->arrived = std::exchange(plug->lateReply, std::nullopt);
        }
    }
    Record({SimCall::Op::Read, handle, length, {buffer, buffer + count}, count});
    return count;
}

// Goes straight to the engine, so a reply taken here costs no bus time and leaves no trace in the
// transcript.
std::vector<std::uint8_t> SimAdapter::TakeReply(AdapterHandle handle) {
    ReportBuffer reply;
    const std::uint32_t count =
        engine_.ReadAdapterReport(handle, AdapterPipe, reply.data(), MaxReportSize);
    return {reply.begin(), reply.begin() + count};
}

// A report for an unopened handle, another pipe or of the wrong size returns 0 and is recorded but
// not counted, so it does not shift the report numbers in the setup.
std::uint32_t SimAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                             const std::uint8_t* buffer, std::uint32_t length) {
    std::vector<std::uint8_t> sent(buffer, buffer + length);
    std::uint32_t result = 0;
    Plug* plug = PlugOpenedAs(handle);
    // The engine takes the same reports: the plug's own size, on the one pipe.
    if (plug && pipe == AdapterPipe && length == AdapterReportSize(plug->productId)) {
        Transfer();
        // Counted before the comparisons, so the first report is number 1 and a setting of 0
        // matches none.
        const int report = ++reportsTaken_;
        const bool registerWrite = StoresValues(buffer, length);
        if (report == setup_.unplugReport ||
            (registerWrite && setup_.fault == SimFault::UnplugOnWrite)) {
            // Recorded before the unplug, because the listener may call back in and its calls
            // belong after this write. Unplug destroys the plug, so `plug` must not be used
            // afterwards and the function returns at once, the engine never having seen the
            // report.
            Record({SimCall::Op::Write, handle, length, std::move(sent), 0});
            Unplug();
            return 0;
        }
        // lateReply is left alone: it can still turn up after a later read has come back empty.
        plug->arrived.reset();
        if (registerWrite && setup_.fault == SimFault::ShortWrite) {
            // Nothing reached the bus, and the reply, in place of any queued before, says so.
            result = length - 1;
            while (!TakeReply(handle).empty()) {
            }
            // Handed over through the plug, as the engine did not get this report and has no reply
            // for it.
            plug->arrived = EmptyReply(WriteReport::Id, length);
        } else {
            // Must be cleared before the engine runs, since ReadRegisters sets it during that
            // call.
            replyLost_ = false;
            result = engine_.WriteAdapterReport(handle, pipe, buffer, length);
            if (replyLost_) {
                TakeReply(handle);
            } else if (report == setup_.lateReport) {
                if (auto late = TakeReply(handle); !late.empty()) {
                    plug->lateReply = std::move(late);
                }
            }
        }
    }
    Record({SimCall::Op::Write, handle, length, std::move(sent), result});
    return result;
}

std::uint32_t SimAdapter::CountAdapters() {
    const auto count = engine_.CountAdapters();
    Record({SimCall::Op::Count, nullptr, 0, {}, count});
    return count;
}

// The exchanges in link/reports.cpp ask this each time, Probe twice, so these entries appear
// between the transfers in a transcript.
std::uint32_t SimAdapter::GetAdapterProductId(AdapterHandle handle) {
    const std::uint32_t productId = PlugOpenedAs(handle) ? engine_.GetAdapterProductId(handle) : 0;
    Record({SimCall::Op::ProductId, handle, 0, {}, productId});
    return productId;
}

// Kept on the plug and not passed to the engine; it has an effect only in real time, as the sleep
// after an empty read.
void SimAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    Record({SimCall::Op::SetTimeout, handle, 0, {}, milliseconds});
    if (Plug* plug = PlugOpenedAs(handle)) {
        plug->readTimeoutMs = milliseconds;
    }
}

// Leaves no entry in the transcript; SimCall::Op has no kind for it.
bool SimAdapter::AdapterGone(AdapterHandle handle) {
    return engine_.AdapterGone(handle);
}

void SimAdapter::Pause(std::chrono::milliseconds duration) {
    Record({SimCall::Op::Pause, nullptr, 0, {}, static_cast<std::uint32_t>(duration.count())});
    if (setup_.realTime) {
        std::this_thread::sleep_for(duration);
    }
}

void SimAdapter::Record(SimCall call) {
    transcript_.push_back(std::move(call));
    // Dropped in halves, so that the oldest calls cost no move per call.
    if (transcriptLimit_ > 0 && transcript_.size() >= 2 * transcriptLimit_) {
        // With a limit of 100, reaching 200 calls drops the oldest 100 in one go.
        transcript_.erase(transcript_.begin(),
                          transcript_.end() - static_cast<std::ptrdiff_t>(transcriptLimit_));
    }
}

void SimAdapter::Unplug() {
    if (plugs_.empty()) {
        return;
    }
    // Its transport is gone with it, and the engine asks the transport.
    plugs_.erase(plugs_.begin());
    // Told after the erase, so a listener that looks at the adapters already sees the next plug as
    // the first.
    NotifyDeviceChange();
}

void SimAdapter::PlugIn() {
    AttachPlug();
    NotifyDeviceChange();
}

void SimAdapter::SetDeviceChangeListener(std::function<void()> listener) {
    deviceChangeListener_ = std::move(listener);
}

// Runs the listener inside the call that changed the plugs, before that call returns.
void SimAdapter::NotifyDeviceChange() {
    if (deviceChangeListener_) {
        deviceChangeListener_();
    }
}

std::vector<std::uint32_t> SimAdapter::AttachedProductIds() const {
    std::vector<std::uint32_t> ids;
    for (const auto& plug : plugs_) {
        ids.push_back(plug->productId);
    }
    return ids;
}

}  // namespace tmv14

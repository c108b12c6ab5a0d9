#include "link/sim_adapter.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "link/reports.h"
#include "model/register_codec.h"

namespace tmv14 {

struct SimAdapter::Plug {
    std::uint32_t productId = 0;
    std::optional<std::vector<std::uint8_t>> lateReply;  // queued once a read has timed out
    AdapterHandle opened = nullptr;
    bool used = false;  // opened at least once
    std::uint32_t readTimeoutMs = 0;
};

namespace {

// Register traffic moves more than the two bytes of a probe; only it is hit by faults.
bool IsRegisterTransfer(std::size_t count) {
    return count > ProbeReadCount;
}

}  // namespace

// The simulated bus with its byte-level faults; it stays while adapters come and go.
class SimAdapter::BusTransport final : public ByteTransport {
public:
    explicit BusTransport(SimAdapter& sim) : sim_(sim) {}

    bool Write(int address, std::span<const std::uint8_t> data) override {
        if (!sim_.bus_.Write(address, data.data(), data.size())) {
            return false;
        }
        sim_.registerWritten_ = sim_.registerWritten_ || IsRegisterTransfer(data.size() + 1);
        return true;
    }

    bool Read(int address, std::span<std::uint8_t> data) override {
        if (!sim_.Device(address)) {
            return false;
        }
        const SimFault fault = sim_.setup_.fault;
        const bool lost = fault == SimFault::LostReply ||
                          (fault == SimFault::LostReadBack && sim_.registerWritten_);
        if (IsRegisterTransfer(data.size()) && lost) {
            sim_.replyLost_ = true;
            return true;
        }
        sim_.bus_.Read(address, data.data(), data.size());
        if (IsRegisterTransfer(data.size()) && fault == SimFault::CorruptReadBack) {
            data[0] ^= 0xFF;
        }
        return true;
    }

    // An unplug is told to the engine by the simulator itself (ReportEngine::Pulled).
    bool Gone() override { return false; }

private:
    SimAdapter& sim_;
};

// The attached plugs as the engine opens them: the first one, on the simulated bus.
class SimAdapter::Port final : public TransportPort {
public:
    explicit Port(SimAdapter& sim) : sim_(sim) {}

    OpenedTransport Open() override {
        if (sim_.plugs_.empty()) {
            return {};
        }
        return {std::make_unique<BusTransport>(sim_), sim_.plugs_.front()->productId};
    }

    std::uint32_t Count() override { return static_cast<std::uint32_t>(sim_.plugs_.size()); }

private:
    SimAdapter& sim_;
};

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

void SimAdapter::ResetBus(bool withDevices) {
    bus_ = SimI2cBus(withDevices ? setup_.deviceAddresses : std::vector<int>{});
    registerWritten_ = false;
    for (int address : withDevices ? setup_.deviceAddresses : std::vector<int>{}) {
        auto& registers = bus_.Device(address)->registers;
        std::ranges::copy(setup_.presetRegisters, registers.begin() + RegisterBlockFirstRegister);
    }
}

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

void SimAdapter::PlugNextBenchAdapter() {
    ConnectNextBenchGateway();
    AttachPlug();
}

void SimAdapter::ConnectNextBenchGateway() {
    const SimBenchAdapter& next = setup_.bench[benchPlugged_++];
    setup_.fault = next.fault;
    ResetBus(next.gateway);
    benchGatewayOn_ = next.gateway;
    reportsAtSwap_ = reportsTaken_;
}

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
    auto plug = std::make_unique<Plug>();
    plug->productId = setup_.productId;
    plugs_.push_back(std::move(plug));
}

SimAdapter::~SimAdapter() = default;

SimAdapter::Plug* SimAdapter::PlugOpenedAs(AdapterHandle handle) {
    const auto found = std::ranges::find_if(
        plugs_, [handle](const auto& plug) { return handle && plug->opened == handle; });
    return found != plugs_.end() ? found->get() : nullptr;
}

AdapterHandle SimAdapter::OpenAdapter() {
    const AdapterHandle handle = engine_.OpenAdapter();
    if (handle) {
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
    engine_.CloseAdapter(handle);
}

void SimAdapter::Transfer() {
    if (setup_.transferLatency.count() <= 0) {
        return;
    }
    // Back-to-back transfers follow each other on the bus clock, so the host's wake-up delay
    // after one sleep is not added to every transfer.
    const auto now = std::chrono::steady_clock::now();
    const bool backToBack = now - busFreeAt_ < setup_.transferLatency;
    busFreeAt_ = (backToBack ? busFreeAt_ : now) + setup_.transferLatency;
    std::this_thread::sleep_until(busFreeAt_);
}

std::uint32_t SimAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                            std::uint8_t* buffer, std::uint32_t length) {
    Plug* plug = PlugOpenedAs(handle);
    if (plug && pipe == AdapterPipe && length > 0) {
        Transfer();
    }
    const std::uint32_t count = engine_.ReadAdapterReport(handle, pipe, buffer, length);
    if (count == 0 && plug && pipe == AdapterPipe && length > 0) {
        if (setup_.realTime) {
            std::this_thread::sleep_for(std::chrono::milliseconds(plug->readTimeoutMs));
        }
        if (plug->lateReply) {
            engine_.DeliverLate(handle, std::move(*plug->lateReply));
            plug->lateReply.reset();
        }
    }
    Record({SimCall::Op::Read, handle, length, {buffer, buffer + count}, count});
    return count;
}

std::uint32_t SimAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                             const std::uint8_t* buffer, std::uint32_t length) {
    std::vector<std::uint8_t> sent(buffer, buffer + length);
    std::uint32_t result = 0;
    if (engine_.TakesReport(handle, pipe, length)) {
        Transfer();
        const int report = ++reportsTaken_;
        const bool registerWrite =
            buffer[ReportIdOffset] == WriteReport::Id &&
            IsRegisterTransfer(buffer[WriteReport::CountOffset] & WriteReport::CountMask);
        if (report == setup_.unplugReport ||
            (registerWrite && setup_.fault == SimFault::UnplugOnWrite)) {
            Record({SimCall::Op::Write, handle, length, std::move(sent), 0});
            Unplug();
            return 0;
        }
        if (registerWrite && setup_.fault == SimFault::ShortWrite) {
            result = length - 1;
            engine_.AnswerCutShort(handle);
        } else {
            replyLost_ = false;
            result = engine_.WriteAdapterReport(handle, pipe, buffer, length);
            if (replyLost_) {
                engine_.WithdrawReply(handle);
            } else if (report == setup_.lateReport) {
                if (auto late = engine_.WithdrawReply(handle)) {
                    PlugOpenedAs(handle)->lateReply = std::move(late);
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

std::uint32_t SimAdapter::GetAdapterProductId(AdapterHandle handle) {
    const std::uint32_t productId = engine_.GetAdapterProductId(handle);
    Record({SimCall::Op::ProductId, handle, 0, {}, productId});
    return productId;
}

void SimAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    Record({SimCall::Op::SetTimeout, handle, 0, {}, milliseconds});
    if (Plug* plug = PlugOpenedAs(handle)) {
        plug->readTimeoutMs = milliseconds;
    }
}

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
        transcript_.erase(transcript_.begin(),
                          transcript_.end() - static_cast<std::ptrdiff_t>(transcriptLimit_));
    }
}

void SimAdapter::Unplug() {
    if (plugs_.empty()) {
        return;
    }
    engine_.Pulled(plugs_.front()->opened);
    plugs_.erase(plugs_.begin());
    NotifyDeviceChange();
}

void SimAdapter::PlugIn() {
    AttachPlug();
    NotifyDeviceChange();
}

void SimAdapter::SetDeviceChangeListener(std::function<void()> listener) {
    deviceChangeListener_ = std::move(listener);
}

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

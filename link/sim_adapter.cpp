#include "link/sim_adapter.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <thread>

#include "link/products.h"
#include "link/reports.h"
#include "model/hex_text.h"
#include "model/register_codec.h"

namespace tmv14 {

struct SimAdapter::Plug {
    std::uint32_t productId = 0;
    bool i2cEnabled = false;
    std::deque<std::vector<std::uint8_t>> replies;
    std::optional<std::vector<std::uint8_t>> lateReply;  // queued once a read has timed out
    OpenedAdapter* opened = nullptr;
    bool used = false;  // opened at least once
};

struct SimAdapter::OpenedAdapter : AdapterDevice {
    Plug* plug = nullptr;  // null once closed or unplugged
    bool IsOpen() const { return plug != nullptr; }
    bool pulled = false;  // unplugged while open
    std::uint32_t readTimeoutMs = 0;
};

namespace {

// A product the program does not know still speaks in reports of some size; the program sends
// it none of that size.
constexpr std::uint32_t UnknownProductReportSize = 8;

std::uint32_t NativeReportSize(std::uint32_t productId) {
    const std::uint32_t size = ReportSizeOfProduct(productId);
    return size != 0 ? size : UnknownProductReportSize;
}

bool StartsInI2cMode(std::uint32_t productId) {
    const AdapterProduct* product = FindProduct(productId);
    return product && product->i2cAlwaysOn;
}

// Register traffic moves more than the two bytes of a probe; only it is hit by faults.
bool IsRegisterTransfer(std::uint8_t count) {
    return count > ProbeReadCount;
}

}  // namespace

SimAdapter::SimAdapter(SimSetup setup) : setup_(std::move(setup)), bus_({}) {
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
    plug->i2cEnabled = StartsInI2cMode(plug->productId);
    plugs_.push_back(std::move(plug));
}

SimAdapter::~SimAdapter() = default;

AdapterHandle SimAdapter::OpenAdapter() {
    AdapterHandle handle = nullptr;
    if (!plugs_.empty()) {
        Plug& plug = *plugs_.front();
        plug.used = true;
        if (!plug.opened) {
            auto opened = std::make_unique<OpenedAdapter>();
            opened->plug = &plug;
            plug.opened = opened_.Add(std::move(opened));
        }
        handle = plug.opened;
    }
    Record({SimCall::Op::Open, handle, 0, {}, 0});
    return handle;
}

void SimAdapter::CloseAdapter(AdapterHandle handle) {
    Record({SimCall::Op::Close, handle, 0, {}, 0});
    if (OpenedAdapter* opened = opened_.Live(handle)) {
        opened->plug->opened = nullptr;
        opened->plug = nullptr;
    }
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
    OpenedAdapter* opened = opened_.Live(handle);
    std::vector<std::uint8_t> delivered;
    if (opened && pipe == AdapterPipe && length > 0) {
        Transfer();
        Plug& plug = *opened->plug;
        auto& replies = plug.replies;
        if (replies.empty()) {
            if (setup_.realTime) {
                std::this_thread::sleep_for(std::chrono::milliseconds(opened->readTimeoutMs));
            }
            if (plug.lateReply) {
                replies.push_back(std::move(*plug.lateReply));
                plug.lateReply.reset();
            }
        } else {
            const auto& reply = replies.front();
            delivered.assign(reply.begin(),
                             reply.begin() + std::min<std::size_t>(length, reply.size()));
            replies.pop_front();
            std::copy(delivered.begin(), delivered.end(), buffer);
        }
    }
    const auto count = static_cast<std::uint32_t>(delivered.size());
    Record({SimCall::Op::Read, handle, length, std::move(delivered), count});
    return count;
}

std::uint32_t SimAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                             const std::uint8_t* buffer, std::uint32_t length) {
    OpenedAdapter* opened = opened_.Live(handle);
    std::vector<std::uint8_t> sent(buffer, buffer + length);
    std::uint32_t result = 0;
    // The adapter takes only reports of its own size; anything else never leaves the host.
    if (opened && pipe == AdapterPipe && length > 0 &&
        length == NativeReportSize(opened->plug->productId)) {
        Transfer();
        opened->plug->replies.clear();  // what the program did not wait for is stale now
        const int report = ++reportsTaken_;
        const bool late = report == setup_.lateReport;
        const bool registerWrite =
            buffer[ReportIdOffset] == WriteReport::Id &&
            IsRegisterTransfer(buffer[WriteReport::CountOffset] & WriteReport::CountMask);
        if (report == setup_.unplugReport ||
            (registerWrite && setup_.fault == SimFault::UnplugOnWrite)) {
            Record({SimCall::Op::Write, handle, length, std::move(sent), 0});
            Unplug();
            return 0;
        }
        Plug& plug = *opened->plug;
        if (registerWrite && setup_.fault == SimFault::ShortWrite) {
            result = length - 1;  // cut off: nothing reaches the bus
            plug.replies.push_back({WriteReport::Id, 0});
        } else {
            result = length;
            auto reply = Execute(plug, buffer, length);
            if (!reply.empty() && late) {
                plug.lateReply = std::move(reply);
            } else if (!reply.empty()) {
                plug.replies.push_back(std::move(reply));
            }
        }
    }
    Record({SimCall::Op::Write, handle, length, std::move(sent), result});
    return result;
}

std::vector<std::uint8_t> SimAdapter::Execute(Plug& plug, const std::uint8_t* report,
                                              std::uint32_t size) {
    switch (report[ReportIdOffset]) {
        case EnableReport::Id:
            plug.i2cEnabled = report[EnableReport::SwitchOffset] == EnableReport::SwitchOn;
            return {};
        case WriteReport::Id:
            return ExecuteWrite(report, size, plug.i2cEnabled);
        case ReadRequest::Id:
            return ExecuteRead(report, size, plug.i2cEnabled);
        default:
            return {};
    }
}

std::vector<std::uint8_t> SimAdapter::ExecuteWrite(const std::uint8_t* report, std::uint32_t size,
                                                   bool busOn) {
    auto reply = EmptyReply(WriteReport::Id, size);
    const auto transfer = ParseWriteReport(report, size);
    if (!busOn || !transfer ||
        !bus_.Write(transfer->address, transfer->data.data(), transfer->data.size())) {
        return reply;  // status 0: nobody acknowledged
    }
    registerWritten_ = registerWritten_ || IsRegisterTransfer(transfer->BusByteCount());
    reply[WriteReply::StatusOffset] = transfer->BusByteCount();
    return reply;
}

std::vector<std::uint8_t> SimAdapter::ExecuteRead(const std::uint8_t* report, std::uint32_t size,
                                                  bool busOn) {
    auto reply = EmptyReply(ReadRequest::Id, size);
    const auto transfer = ParseReadRequest(report, size);
    if (!busOn || !transfer || !Device(transfer->address)) {
        return reply;  // count 0: nothing read
    }
    const bool lost = setup_.fault == SimFault::LostReply ||
                      (setup_.fault == SimFault::LostReadBack && registerWritten_);
    if (IsRegisterTransfer(transfer->count) && lost) {
        return {};
    }
    bus_.Read(transfer->address, reply.data() + ReadReply::DataOffset, transfer->count);
    if (IsRegisterTransfer(transfer->count) && setup_.fault == SimFault::CorruptReadBack) {
        reply[ReadReply::DataOffset] ^= 0xFF;
    }
    reply[ReadReply::CountOffset] = transfer->count;
    return reply;
}

std::uint32_t SimAdapter::CountAdapters() {
    const auto count = static_cast<std::uint32_t>(plugs_.size());
    Record({SimCall::Op::Count, nullptr, 0, {}, count});
    return count;
}

std::uint32_t SimAdapter::GetAdapterProductId(AdapterHandle handle) {
    OpenedAdapter* opened = opened_.Live(handle);
    const std::uint32_t productId = opened ? opened->plug->productId : 0;
    Record({SimCall::Op::ProductId, handle, 0, {}, productId});
    return productId;
}

void SimAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    Record({SimCall::Op::SetTimeout, handle, 0, {}, milliseconds});
    if (OpenedAdapter* opened = opened_.Live(handle)) {
        opened->readTimeoutMs = milliseconds;
    }
}

bool SimAdapter::AdapterGone(AdapterHandle handle) {
    const OpenedAdapter* opened = opened_.Given(handle);
    return opened && opened->pulled;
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
    if (OpenedAdapter* opened = plugs_.front()->opened) {
        opened->plug = nullptr;
        opened->pulled = true;
    }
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

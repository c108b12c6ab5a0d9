#include "link/report_engine.h"

#include <algorithm>
#include <deque>
#include <map>

#include "link/products.h"
#include "link/reports.h"

namespace tmv14 {
namespace {

bool StartsInI2cMode(std::uint32_t productId) {
    const AdapterProduct* product = FindProduct(productId);
    return product && product->i2cAlwaysOn;
}

}  // namespace

struct ReportEngine::Device : AdapterDevice {
    std::unique_ptr<ByteTransport> transport;  // null once closed
    bool IsOpen() const { return transport != nullptr; }
    std::uint32_t productId = 0;
    std::uint32_t reportSize = 0;
    bool i2cOn = false;
    bool gone = false;
    std::deque<std::vector<std::uint8_t>> replies;
    // Where each device's register pointer stands after the transfers so far, by address.
    std::map<int, std::uint8_t> pointers;
};

ReportEngine::ReportEngine(std::unique_ptr<TransportPort> port) : port_(std::move(port)) {}

ReportEngine::~ReportEngine() = default;

ReportEngine::Device* ReportEngine::Usable(AdapterHandle handle) const {
    Device* device = opened_.Live(handle);
    return device && !device->gone ? device : nullptr;
}

AdapterHandle ReportEngine::OpenAdapter() {
    if (Device* kept = opened_.FindOpen(
            [](const Device& device) { return !device.gone && !device.transport->Gone(); })) {
        return kept;
    }
    OpenedTransport opened = port_->Open();
    if (!opened.transport) {
        return nullptr;
    }
    auto device = std::make_unique<Device>();
    device->transport = std::move(opened.transport);
    device->productId = opened.productId;
    device->reportSize = AdapterReportSize(opened.productId);
    device->i2cOn = StartsInI2cMode(opened.productId);
    return opened_.Add(std::move(device));
}

void ReportEngine::CloseAdapter(AdapterHandle handle) {
    if (Device* device = opened_.Live(handle)) {
        device->transport.reset();
        device->replies.clear();
    }
}

std::uint32_t ReportEngine::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                              std::uint8_t* buffer, std::uint32_t length) {
    Device* device = opened_.Live(handle);
    // Every transfer is done when its report is written: a reply not queued by then never comes.
    if (!device || pipe != AdapterPipe || length == 0 || device->replies.empty()) {
        return 0;
    }
    const auto reply = std::move(device->replies.front());
    device->replies.pop_front();
    const auto count = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(reply.size()));
    std::copy_n(reply.begin(), count, buffer);
    return count;
}

std::uint32_t ReportEngine::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                               const std::uint8_t* buffer, std::uint32_t length) {
    Device* usable = Usable(handle);
    // The adapter takes only reports of its own size; anything else never leaves the host.
    if (!usable || pipe != AdapterPipe || length == 0 || length != usable->reportSize) {
        return 0;
    }
    Device& device = *usable;
    device.replies.clear();  // what the program did not wait for is stale now
    auto reply = Execute(device, buffer);
    if (device.gone) {
        return 0;
    }
    if (!reply.empty()) {
        device.replies.push_back(std::move(reply));
    }
    return length;
}

std::vector<std::uint8_t> ReportEngine::Execute(Device& device, const std::uint8_t* report) {
    switch (report[ReportIdOffset]) {
        case EnableReport::Id:
            device.i2cOn = report[EnableReport::SwitchOffset] == EnableReport::SwitchOn;
            return {};
        case WriteReport::Id:
            return ExecuteWrite(device, report);
        case ReadRequest::Id:
            return ExecuteRead(device, report);
        default:
            return {};
    }
}

std::vector<std::uint8_t> ReportEngine::ExecuteWrite(Device& device, const std::uint8_t* report) {
    auto reply = EmptyReply(WriteReport::Id, device.reportSize);
    const auto transfer = ParseWriteReport(report, device.reportSize);
    // A write without a register byte has nothing to point at: nothing goes out.
    if (!device.i2cOn || !transfer || transfer->data.empty()) {
        return reply;  // status 0: nothing went out
    }
    const int address = transfer->address;
    const std::uint8_t first = transfer->data.front();
    const auto values = transfer->data.subspan(1);
    if (!device.transport->WriteRegisters(address, first, values)) {
        // Not acknowledged, or the bus failed: whether the pointer moved is not known.
        device.pointers.erase(address);
        return NoteTransportGone(device) ? std::vector<std::uint8_t>{} : reply;  // status 0
    }
    device.pointers[address] = static_cast<std::uint8_t>(first + values.size());
    reply[WriteReply::StatusOffset] = transfer->BusByteCount();
    return reply;
}

std::vector<std::uint8_t> ReportEngine::ExecuteRead(Device& device, const std::uint8_t* report) {
    auto reply = EmptyReply(ReadRequest::Id, device.reportSize);
    const auto transfer = ParseReadRequest(report, device.reportSize);
    if (!device.i2cOn || !transfer) {
        return reply;  // count 0: nothing read
    }
    const int address = transfer->address;
    const std::span<std::uint8_t> data(reply.data() + ReadReply::DataOffset, transfer->count);
    bool read = false;
    if (transfer->count == ProbeReadCount) {
        // The program reads so few bytes only to probe; how far the pointer moves depends on
        // the dialect.
        read = device.transport->Probe(address, data);
        device.pointers.erase(address);
    } else {
        const auto known = device.pointers.find(address);
        const auto first =
            known != device.pointers.end() ? std::optional(known->second) : std::nullopt;
        read = device.transport->ReadRegisters(address, first, data);
        if (read && first) {
            known->second = static_cast<std::uint8_t>(*first + transfer->count);
        } else {
            device.pointers.erase(address);
        }
    }
    if (!read) {
        if (NoteTransportGone(device)) {
            return {};
        }
        // count 0 and no data: what came of a failed read is not passed on
        std::ranges::fill(data, std::uint8_t{0});
        return reply;
    }
    reply[ReadReply::CountOffset] = transfer->count;
    return reply;
}

bool ReportEngine::NoteTransportGone(Device& device) {
    device.gone = device.transport->Gone();
    return device.gone;
}

std::uint32_t ReportEngine::CountAdapters() {
    return port_->Count();
}

std::uint32_t ReportEngine::GetAdapterProductId(AdapterHandle handle) {
    const Device* device = Usable(handle);
    return device ? device->productId : 0;
}

void ReportEngine::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    if (Device* device = opened_.Live(handle)) {
        device->transport->SetTimeout(milliseconds);
    }
}

bool ReportEngine::AdapterGone(AdapterHandle handle) {
    Device* device = opened_.Live(handle);
    return device && (device->gone || NoteTransportGone(*device));
}

}  // namespace tmv14

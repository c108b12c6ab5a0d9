#include "link/reports.h"

#include <algorithm>

#include "model/register_codec.h"

namespace tmv14 {
namespace {

constexpr std::uint32_t SmallReportSize = 8;
constexpr std::uint32_t LargeReportSize = 64;

void Clear(ReportBuffer& buffer, std::uint32_t size) {
    std::fill_n(buffer.begin(), size, std::uint8_t{0});
}

void BuildReadRequest(ReportBuffer& buffer, std::uint8_t addressByte, std::uint8_t count) {
    buffer[ReportIdOffset] = ReadRequest::Id;
    buffer[ReadRequest::CountOffset] = count;
    buffer[ReadRequest::AddressOffset] = addressByte | ReadBit;
}

}  // namespace

void BuildWriteReport(ReportBuffer& buffer, std::uint8_t addressByte,
                      std::initializer_list<std::uint8_t> data) {
    buffer[ReportIdOffset] = WriteReport::Id;
    buffer[WriteReport::CountOffset] =
        static_cast<std::uint8_t>(WriteReport::CountFlags | (data.size() + 1));
    buffer[WriteReport::AddressOffset] = addressByte;
    std::copy(data.begin(), data.end(), buffer.begin() + WriteReport::DataOffset);
}

std::uint32_t ReportSize(Adapter& adapter, AdapterHandle handle) {
    return ReportSizeOfProduct(adapter.GetAdapterProductId(handle));
}

std::uint32_t ReportSizeOfProduct(std::uint32_t productId) {
    switch (productId) {
        case ProductId::Small70:
        case ProductId::Small71:
        case ProductId::Small74:
            return SmallReportSize;
        case ProductId::Large73:
            return LargeReportSize;
        default:
            return 0;
    }
}

void EnableI2C(Adapter& adapter, AdapterHandle handle) {
    std::uint32_t length = 0;
    switch (adapter.GetAdapterProductId(handle)) {
        case ProductId::Small70:
        case ProductId::Small71:
            length = SmallReportSize;
            break;
        case ProductId::Large73:
            length = LargeReportSize;
            break;
        default:
            return;  // 0x3AC4 starts in I2C mode; unknown products get nothing
    }
    ReportBuffer buffer;
    Clear(buffer, length);
    buffer[ReportIdOffset] = EnableReport::Id;
    buffer[EnableReport::SwitchOffset] = EnableReport::SwitchOn;
    adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), length);
}

bool ProbeAddress(Adapter& adapter, AdapterHandle handle, int address) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    Clear(buffer, size);
    if (adapter.GetAdapterProductId(handle) == ProductId::Large73) {
        BuildWriteReport(buffer, AddressByte(address), {0x00});
    } else {
        BuildReadRequest(buffer, AddressByte(address), ProbeReadCount);
    }
    if (adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size) == 0) {
        return false;
    }
    if (adapter.ReadAdapterReport(handle, AdapterPipe, buffer.data(), size) == 0) {
        return false;
    }
    return buffer[WriteReply::StatusOffset] == WriteReply::ProbeAnswered;
}

std::uint32_t SetRegisterPointer(Adapter& adapter, AdapterHandle handle, std::uint8_t addressByte) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    Clear(buffer, size);
    BuildWriteReport(buffer, addressByte, {RegisterBlockFirstRegister});
    adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size);
    return adapter.ReadAdapterReport(handle, AdapterPipe, buffer.data(), size);
}

std::uint32_t RequestRead(Adapter& adapter, AdapterHandle handle, std::uint8_t addressByte,
                          std::uint8_t count) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    Clear(buffer, size);
    BuildReadRequest(buffer, addressByte, count);
    return adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size);
}

}  // namespace tmv14

/*
 * Turns I2C transfers into the byte reports an adapter takes, parses such reports back, and runs
 * the short exchanges made of them. Each exchange gets the report size from the handle's product
 * id, zeroes that many bytes of a local buffer, fills in the header bytes and writes that size.
 * Probe and SetRegisterPointer also read the reply, into the same buffer, while RequestRead leaves
 * its reply to the caller. Nothing is kept between calls, so the order of requests and reads is
 * the callers' to keep.
 */
#include "link/reports.h"

#include <algorithm>

#include "link/products.h"
#include "model/register_codec.h"

namespace tmv14 {

// The register block travels in one report of every known product, its pointer byte included.
static_assert(WriteReport::DataOffset + 1 + RegisterBlockSize <= SmallestReportSize());
static_assert(ReadReply::DataOffset + RegisterBlockSize <= SmallestReportSize());
static_assert(RegisterBlockSize != ProbeReadCount);
// Both probe forms answer in the same byte with the same value.
static_assert(WriteReply::StatusOffset == ReadReply::CountOffset);
// One register byte plus the address byte gives a bus byte count of 2, equal to ProbeReadCount, so
// Probe can test both forms against one constant.
static_assert(WriteTransfer{0, std::span<const std::uint8_t, 1>(&ProbeWriteRegister, 1)}
                  .BusByteCount() == ProbeAnswered);

namespace {

// A ReportBuffer starts uninitialised, and the builders set only the bytes they need. Without this
// the unused tail of a report would carry stray stack bytes. Bytes from `size` on stay unset and
// must not be sent.
void Clear(ReportBuffer& buffer, std::uint32_t size) {
    std::fill_n(buffer.begin(), size, std::uint8_t{0});
}

void BuildReadRequest(ReportBuffer& buffer, I2cAddress address, std::uint8_t count) {
    buffer[ReportIdOffset] = ReadRequest::Id;
    buffer[ReadRequest::CountOffset] = count;
    buffer[ReadRequest::AddressOffset] = AddressByte(address) | ReadBit;
}

}  // namespace

// Expects a buffer already cleared up to the report size. The count has six bits, so at most 61
// values fit beside the address and register bytes, and fewer where the report is shorter.
void BuildWriteReport(ReportBuffer& buffer, I2cAddress address, std::uint8_t firstRegister,
                      std::span<const std::uint8_t> values) {
    buffer[ReportIdOffset] = WriteReport::Id;
    // The 2 stands for the address byte and the register byte: no values give 0xC2, four values
    // give 0xC6.
    buffer[WriteReport::CountOffset] =
        static_cast<std::uint8_t>(WriteReport::CountFlags | (values.size() + 2));
    buffer[WriteReport::AddressOffset] = AddressByte(address);
    buffer[WriteReport::DataOffset] = firstRegister;
    std::ranges::copy(values, buffer.begin() + WriteReport::DataOffset + 1);
}

// The header bytes are read before `size` is tested, so the report must hold at least three bytes.
// The returned data is a view into `report` and lives no longer than it.
std::optional<WriteTransfer> ParseWriteReport(const std::uint8_t* report, std::uint32_t size) {
    const std::uint8_t countByte = report[WriteReport::CountOffset];
    const std::uint32_t count = countByte & WriteReport::CountMask;  // address byte included
    const std::uint8_t addressByte = report[WriteReport::AddressOffset];
    // The count starts at the address byte, so in an 8-byte report a count of 6 just fits (2 + 6)
    // and 7 is refused.
    if ((countByte & WriteReport::CountFlags) != WriteReport::CountFlags || count < 1 ||
        WriteReport::AddressOffset + count > size || (addressByte & ReadBit)) {
        return std::nullopt;
    }
    // A count of 1 gives empty data; the test above keeps count - 1 from wrapping.
    return WriteTransfer{AddressOf(addressByte), {report + WriteReport::DataOffset, count - 1}};
}

std::optional<ReadTransfer> ParseReadRequest(const std::uint8_t* report, std::uint32_t size) {
    const std::uint8_t count = report[ReadRequest::CountOffset];
    const std::uint8_t addressByte = report[ReadRequest::AddressOffset];
    // The limit is the reply, not the request: with 8-byte reports at most 6 data bytes fit behind
    // its two header bytes.
    if (count < 1 || ReadReply::DataOffset + count > size || !(addressByte & ReadBit)) {
        return std::nullopt;
    }
    return ReadTransfer{AddressOf(addressByte), count};
}

std::vector<std::uint8_t> EmptyReply(std::uint8_t id, std::uint32_t size) {
    std::vector<std::uint8_t> reply(size, 0);
    reply[ReportIdOffset] = id;
    return reply;
}

std::uint32_t ReportSize(Adapter& adapter, AdapterHandle handle) {
    return ReportSizeOfProduct(adapter.GetAdapterProductId(handle));
}

std::uint32_t ReportSizeOfProduct(std::uint32_t productId) {
    const AdapterProduct* product = FindProduct(productId);
    return product ? product->reportSize : 0;
}

std::uint32_t AdapterReportSize(std::uint32_t productId) {
    constexpr std::uint32_t UnknownProductReportSize = 8;
    const std::uint32_t size = ReportSizeOfProduct(productId);
    return size != 0 ? size : UnknownProductReportSize;
}

void EnableI2C(Adapter& adapter, AdapterHandle handle) {
    const AdapterProduct* product = FindProduct(adapter.GetAdapterProductId(handle));
    if (!product || product->i2cAlwaysOn) {
        return;
    }
    ReportBuffer buffer;
    Clear(buffer, product->reportSize);
    buffer[ReportIdOffset] = EnableReport::Id;
    buffer[EnableReport::SwitchOffset] = EnableReport::SwitchOn;
    adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), product->reportSize);
}

ProbeResult Probe(Adapter& adapter, AdapterHandle handle, I2cAddress address) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    Clear(buffer, size);
    const AdapterProduct* product = FindProduct(adapter.GetAdapterProductId(handle));
    // An unknown product takes the read form, but its size is 0, so no report bytes go out.
    if (product && product->probe == ProbeForm::Write) {
        BuildWriteReport(buffer, address, ProbeWriteRegister);
    } else {
        BuildReadRequest(buffer, address, ProbeReadCount);
    }
    // Only a count of 0 ends the probe here; after a partial write the reply still decides.
    if (adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size) == 0) {
        return ProbeResult::NoTransfer;
    }
    // A reply that ends before the status byte would leave the request's own byte there.
    if (adapter.ReadAdapterReport(handle, AdapterPipe, buffer.data(), size) <=
        WriteReply::StatusOffset) {
        return ProbeResult::NoTransfer;
    }
    return buffer[WriteReply::StatusOffset] == ProbeAnswered ? ProbeResult::Answered
                                                             : ProbeResult::NotAnswered;
}

// The write's own result is not used; the outcome is the reply's length. A count above 0 says that
// a reply came, not that the gateway acknowledged, since the status byte is not looked at.
std::uint32_t SetRegisterPointer(Adapter& adapter, AdapterHandle handle, I2cAddress gateway) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    Clear(buffer, size);
    BuildWriteReport(buffer, gateway, RegisterBlockFirstRegister);
    adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size);
    return adapter.ReadAdapterReport(handle, AdapterPipe, buffer.data(), size);
}

std::uint32_t RequestRead(Adapter& adapter, AdapterHandle handle, I2cAddress address,
                          std::uint8_t count) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    Clear(buffer, size);
    BuildReadRequest(buffer, address, count);
    return adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size);
}

}  // namespace tmv14

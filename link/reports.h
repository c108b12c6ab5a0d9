#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/adapter.h"
#include "link/i2c_address.h"
#include "link/products.h"

namespace tmv14 {

// The largest report; every routine builds its reports in a buffer of this size.
inline constexpr std::size_t MaxReportSize = LargestReportSize();
using ReportBuffer = std::array<std::uint8_t, MaxReportSize>;

// Byte 0 of every report and reply names its kind.
inline constexpr std::size_t ReportIdOffset = 0;

// Switches the adapter's I2C function on; no reply.
namespace EnableReport {
inline constexpr std::uint8_t Id = 0x01;
inline constexpr std::size_t SwitchOffset = 1;
inline constexpr std::uint8_t SwitchOn = 0x01;
}  // namespace EnableReport

// One complete I2C write transfer: n bytes on the bus, address byte included.
namespace WriteReport {
inline constexpr std::uint8_t Id = 0x02;
inline constexpr std::size_t CountOffset = 1;  // 0xC0 + n
inline constexpr std::uint8_t CountFlags = 0xC0;
inline constexpr std::uint8_t CountMask = 0x3F;
inline constexpr std::size_t AddressOffset = 2;
inline constexpr std::size_t DataOffset = 3;  // n - 1 data bytes
}  // namespace WriteReport

// The adapter's answer to a write report.
namespace WriteReply {
inline constexpr std::size_t StatusOffset = 1;
}  // namespace WriteReply

// Asks a device for n bytes; answered by one read reply.
namespace ReadRequest {
inline constexpr std::uint8_t Id = 0x03;
inline constexpr std::size_t CountOffset = 1;
inline constexpr std::size_t AddressOffset = 2;  // address byte OR ReadBit
}  // namespace ReadRequest

namespace ReadReply {
inline constexpr std::size_t CountOffset = 1;  // bytes read; the requested n on success
inline constexpr std::size_t DataOffset = 2;
}  // namespace ReadReply

// Address byte: the 7-bit I2C address shifted left by one; bit 0 set for reads.
inline constexpr std::uint8_t ReadBit = 0x01;
inline constexpr int FirstDeviceAddress = 1;
inline constexpr int LastDeviceAddress = 127;
constexpr std::uint8_t AddressByte(I2cAddress address) {
    return static_cast<std::uint8_t>(address.Value() << 1);
}
// The 7-bit address an address byte names, its read bit dropped.
constexpr int AddressOf(std::uint8_t addressByte) {
    return addressByte >> 1;
}

// The probe asks for this many bytes; the register block is read as RegisterBlockSize. A read of
// this count is a probe to the adapter's side, so no register read may ask for as many.
inline constexpr std::uint8_t ProbeReadCount = 2;

// Byte 1 of a probe's reply when a device answered, in either form: the read request's count, or
// the status of the probe write, which puts the address byte and one register byte on the bus.
inline constexpr std::uint8_t ProbeAnswered = ProbeReadCount;
inline constexpr std::uint8_t ProbeWriteRegister = 0x00;

// Puts an I2C write report to `address` into `buffer`: behind the address byte, the register to
// point at and the values to store from there on.
void BuildWriteReport(ReportBuffer& buffer, I2cAddress address, std::uint8_t firstRegister,
                      std::span<const std::uint8_t> values = {});

// A write report as an adapter takes it apart: the 7-bit address and the bytes after it.
struct WriteTransfer {
    int address;
    std::span<const std::uint8_t> data;
    // The reply's status when the transfer is acknowledged: bytes on the bus, address included.
    constexpr std::uint8_t BusByteCount() const {
        return static_cast<std::uint8_t>(data.size() + 1);
    }
};

// A read request as an adapter takes it apart.
struct ReadTransfer {
    int address;
    std::uint8_t count;
};

// The transfer a write report of `size` bytes asks for; empty when the count byte lacks its flags
// or is 0, the data run past the report, or the address byte has the read bit.
std::optional<WriteTransfer> ParseWriteReport(const std::uint8_t* report, std::uint32_t size);
// The transfer a read request of `size` bytes asks for; empty when the count is 0, the data would
// not fit a read reply of `size` bytes, or the address byte lacks the read bit.
std::optional<ReadTransfer> ParseReadRequest(const std::uint8_t* report, std::uint32_t size);

// An adapter's reply of `size` bytes to a report of kind `id` that did nothing: status or count 0.
std::vector<std::uint8_t> EmptyReply(std::uint8_t id, std::uint32_t size);

// Report length of the adapter behind `handle` from the product table; 0 for an unknown id
// (then every transfer is empty and fails). Asks the product id on every call.
std::uint32_t ReportSize(Adapter& adapter, AdapterHandle handle);
// The same for a product id: 8 or 64, 0 for an unknown product.
std::uint32_t ReportSizeOfProduct(std::uint32_t productId);
// The size of every report an adapter with `productId` takes: its product's, or 8 for a product
// the program does not know, which still speaks in reports of some size, none of which the
// program sends it.
std::uint32_t AdapterReportSize(std::uint32_t productId);

// Sends the enable report that fits the product (none for a product whose I2C is always on,
// nor for an unknown id). The result of the write is not tested and no reply is read.
void EnableI2C(Adapter& adapter, AdapterHandle handle);

// What one probe found: a device answered, none did, or the request or its reply did not get
// through at all.
enum class ProbeResult { Answered, NotAnswered, NoTransfer };

// One request in the product's probe form to `address`, one reply: Answered when
// reply byte 1 is 2; NoTransfer on a failed write, a missing reply, or a reply too short to
// hold byte 1.
ProbeResult Probe(Adapter& adapter, AdapterHandle handle, I2cAddress address);

// Points the register pointer of the gateway at `gateway` at the register block. Returns the byte
// count of the write reply read, 0 when none arrived.
std::uint32_t SetRegisterPointer(Adapter& adapter, AdapterHandle handle, I2cAddress gateway);

// Sends the read request for `count` bytes and returns the byte count written. The caller reads
// the read reply itself.
std::uint32_t RequestRead(Adapter& adapter, AdapterHandle handle, I2cAddress address,
                          std::uint8_t count);

}  // namespace tmv14

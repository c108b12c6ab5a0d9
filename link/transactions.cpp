#include "link/transactions.h"

#include <algorithm>
#include <optional>

#include "link/reports.h"

namespace tmv14 {
namespace {

// Requests the register block and reads the reply into a zeroed buffer; returns the count read.
std::uint32_t FetchRegisterBlock(Adapter& adapter, AdapterHandle handle, I2cAddress gateway,
                                 std::uint32_t size, ReportBuffer& buffer) {
    SetRegisterPointer(adapter, handle, gateway);
    RequestRead(adapter, handle, gateway, RegisterBlockSize);
    std::fill_n(buffer.begin(), size, std::uint8_t{0});
    return adapter.ReadAdapterReport(handle, AdapterPipe, buffer.data(), size);
}

// The block in a read reply of `received` bytes; empty unless the reply reaches the block's last
// byte and byte 1 says all four were read. An adapter pads a failed read with zeros, so the bytes
// alone never prove that anything was read.
std::optional<RegisterBlock> BlockFromReply(const ReportBuffer& buffer, std::uint32_t received) {
    if (received < ReadReply::DataOffset + RegisterBlockSize ||
        buffer[ReadReply::CountOffset] != RegisterBlockSize) {
        return std::nullopt;
    }
    return BlockOfBytes(buffer.data() + ReadReply::DataOffset);
}

}  // namespace

WriteOutcome WriteRegisterBlock(Adapter& adapter, AdapterHandle handle, I2cAddress gateway,
                                const RegisterBlock& block) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    std::fill_n(buffer.begin(), size, std::uint8_t{0});
    BuildWriteReport(buffer, gateway, RegisterBlockFirstRegister, RegisterBytes(block));
    const std::uint32_t written =
        adapter.WriteAdapterReport(handle, AdapterPipe, buffer.data(), size);
    adapter.ReadAdapterReport(handle, AdapterPipe, buffer.data(), size);
    adapter.Pause(WriteSettleTime);
    // An unknown product has report size 0: an empty write must not pass for a full one.
    if (size == 0 || written != size) {
        return adapter.AdapterGone(handle) ? WriteOutcome::AdapterLost : WriteOutcome::WriteFailed;
    }
    const std::uint32_t received = FetchRegisterBlock(adapter, handle, gateway, size, buffer);
    const auto readBack = received == size ? BlockFromReply(buffer, received) : std::nullopt;
    if (!readBack) {
        return adapter.AdapterGone(handle) ? WriteOutcome::AdapterLost
                                           : WriteOutcome::ReadBackFailed;
    }
    return *readBack == block ? WriteOutcome::Verified : WriteOutcome::Mismatch;
}

std::optional<RegisterBlock> ReadRegisterBlock(Adapter& adapter, AdapterHandle handle,
                                               I2cAddress gateway) {
    const std::uint32_t size = ReportSize(adapter, handle);
    ReportBuffer buffer;
    return BlockFromReply(buffer, FetchRegisterBlock(adapter, handle, gateway, size, buffer));
}

GatewayScan ScanForGateway(Adapter& adapter, AdapterHandle handle, const ScanProgress& progress,
                           ScanRange range) {
    for (int address = range.first; address <= range.last; ++address) {
        if (progress && !progress(address)) {
            return {};
        }
        switch (Probe(adapter, handle, I2cAddress(address))) {
            case ProbeResult::Answered:
                return {I2cAddress(address), false};
            case ProbeResult::NoTransfer:
                // The rest of the scan would only take longer to say nothing.
                if (adapter.AdapterGone(handle)) {
                    return {std::nullopt, true};
                }
                break;
            case ProbeResult::NotAnswered:
                break;
        }
    }
    return {};
}

}  // namespace tmv14

// The gateway transactions against an adapter whose every answer comes from the fuzz input:
// nothing a device or adapter sends may crash them, and no byte they were not given counts as
// data.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/connect.h"
#include "link/products.h"
#include "link/reports.h"
#include "link/transactions.h"

using namespace tmv14;

namespace {

// Aborting makes the fuzzer keep the input as a crash; unlike assert, it also works in builds that
// define NDEBUG.
void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Takes each result and reply from the input in turn; 0 once the input is used up.
class FuzzedAdapter final : public Adapter {
public:
    // Borrows the input without copying, so `data` must outlive the adapter.
    FuzzedAdapter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // A byte divisible by 8 means no adapter, and so does used-up input. Otherwise the handle is
    // the same on each call.
    AdapterHandle OpenAdapter() override { return Next() % 8 ? &device_ : nullptr; }
    void CloseAdapter(AdapterHandle) override {}
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t, std::uint8_t* buffer,
                                    std::uint32_t length) override {
        // Short and empty reads are both possible. Bytes past `count` are left untouched, so code
        // that trusts them would be using data it never received.
        const std::uint32_t count = handle ? std::min<std::uint32_t>(Next(), length) : 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            buffer[i] = Next();
        }
        // Replaces the previous read even when this one is empty, so the checks below see only the
        // latest reply.
        lastRead.assign(buffer, buffer + count);
        return count;
    }
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t,
                                     const std::uint8_t* buffer, std::uint32_t length) override {
        Require(length <= MaxReportSize);
        Require(length == 0 || buffer);
        // Taken before the handle is tested, so a call uses one input byte either way. A result of
        // 5 for a longer report plays a report sent short.
        const std::uint8_t result = Next();
        return handle && length > 0 ? std::min<std::uint32_t>(result, length) : 0;
    }
    std::uint32_t CountAdapters() override { return Next() % 3; }
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override {
        if (!handle) {
            return 0;
        }
        // Fixed per run, as a real adapter's: chosen by the first byte.
        const std::uint8_t pick = size_ ? data_[0] : 0;
        // First bytes 0 to 239 spread evenly over four known products, for example 5 picks entry
        // 1; 240 to 255 give 0x3A72.
        return pick < 4 * 60 ? KnownProducts[pick % 4].productId : 0x3A72;
    }
    void SetAdapterReadTimeout(AdapterHandle, std::uint32_t) override {}
    // Used-up input reads as 0, so from then on the adapter never counts as gone.
    bool AdapterGone(AdapterHandle handle) override { return handle && Next() == 0xFF; }
    void Pause(std::chrono::milliseconds) override {}

    std::vector<std::uint8_t> lastRead;

private:
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

    const std::uint8_t* data_;
    std::size_t size_;
    // Starts past byte 0, which is reserved for the product id.
    std::size_t at_ = 1;
    AdapterDevice device_;
};

constexpr RegisterBlock Example{0x54, 0x86, 0x03, 0x14};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedAdapter adapter(data, size);
    int probes = 0;
    // A short scan keeps each run fast; the probes themselves are what is fuzzed.
    const ConnectResult connected = ConnectGateway(adapter, [&](int) { return ++probes <= 8; });
    if (connected.outcome == ConnectOutcome::Connected) {
        Require(connected.gateway && connected.gateway->Value() >= FirstDeviceAddress &&
                connected.gateway->Value() <= LastDeviceAddress);
    }
    // May be null when connecting failed; the transactions below must cope with that too.
    const AdapterHandle handle = connected.handle;
    const std::uint32_t reportSize = ReportSize(adapter, handle);

    // Verified is a claim about the device, so the last reply must bear it out: a full-length
    // report that counts four data bytes, equal to those written.
    if (WriteRegisterBlock(adapter, handle, I2cAddress(0x10), Example) == WriteOutcome::Verified) {
        const auto& reply = adapter.lastRead;
        Require(reportSize > 0 && reply.size() == reportSize);
        Require(reply[ReadReply::CountOffset] == RegisterBlockSize);
        Require(RegisterBlock{reply[ReadReply::DataOffset], reply[ReadReply::DataOffset + 1],
                              reply[ReadReply::DataOffset + 2],
                              reply[ReadReply::DataOffset + 3]} == Example);
    }
    if (const auto block = ReadRegisterBlock(adapter, handle, I2cAddress(0x10))) {
        const auto& reply = adapter.lastRead;
        // Checked before the reply is indexed. Unlike after a write, the reply need only reach the
        // end of the four data bytes, not fill the report.
        Require(reply.size() >= ReadReply::DataOffset + RegisterBlockSize);
        Require(reply[ReadReply::CountOffset] == RegisterBlockSize);
        Require(*block ==
                RegisterBlock{reply[ReadReply::DataOffset], reply[ReadReply::DataOffset + 1],
                              reply[ReadReply::DataOffset + 2], reply[ReadReply::DataOffset + 3]});
    }
    return 0;
}

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "link/adapter.h"
#include "link/handle_table.h"

namespace tmv14 {

// The bus under the report engine. The engine, which takes the reports apart, says what each
// transfer means; a transport only moves the bytes that meaning takes in its bus's dialect. Each
// transfer is true when the device acknowledged it and every byte came.
class ByteTransport {
public:
    virtual ~ByteTransport() = default;
    // Asks whether a device answers at `address` by reading from it. What it gave lands at the
    // front of `answer`: as many bytes as the dialect reads for this, one at least.
    virtual bool Probe(int address, std::span<std::uint8_t> answer) = 0;
    // Points the register pointer of the device at `address` at `first` and stores `values`
    // (none for a write that only points) in the registers from there on.
    virtual bool WriteRegisters(int address, std::uint8_t first,
                                std::span<const std::uint8_t> values) = 0;
    // Fills `values` from the registers of the device at `address` from `first` on. `first` is
    // where the device's own pointer stands after the engine's transfers, so a dialect that
    // reads from that pointer need not send it; nullopt when the engine cannot tell.
    virtual bool ReadRegisters(int address, std::optional<std::uint8_t> first,
                               std::span<std::uint8_t> values) = 0;
    // True once the bus behind this transport has gone for good; asked after a failed transfer.
    virtual bool Gone() = 0;
    // Sets how long one transfer may take; a transport without a bus clock of its own ignores it.
    virtual void SetTimeout(std::uint32_t /*milliseconds*/) {}
};

// An adapter as its driver opens it: how its bytes move and the product whose reports it speaks.
struct OpenedTransport {
    std::unique_ptr<ByteTransport> transport;  // null when nothing could be opened
    std::uint32_t productId = 0;
};

// Where a driver under the report engine finds its adapters.
class TransportPort {
public:
    virtual ~TransportPort() = default;
    // Opens the first attached adapter; a null transport when none is attached or it will not open.
    virtual OpenedTransport Open() = 0;
    // Number of adapters attached now.
    virtual std::uint32_t Count() = 0;
};

// The adapter's side of the reports, written once for every driver that moves the bytes itself:
// handles, the pipe and length checks, the I2C switch, taking the enable, write and read reports
// apart, and the replies, queued until read.
class ReportEngine final : public Adapter {
public:
    explicit ReportEngine(std::unique_ptr<TransportPort> port);
    ~ReportEngine() override;

    // Gives the handle still open on a transport not gone, else opens the port's first adapter.
    AdapterHandle OpenAdapter() override;
    void CloseAdapter(AdapterHandle handle) override;
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe, std::uint8_t* buffer,
                                    std::uint32_t length) override;
    // Carries the report out on the transport at once, so its reply is queued when this returns.
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                     const std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t CountAdapters() override;
    // 0 as well once the adapter is gone.
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override;
    // Passes the time-out on to the transport: a reply is queued or not once the write returns.
    void SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) override;
    bool AdapterGone(AdapterHandle handle) override;

private:
    struct Device;

    // The open device behind `handle` while it is not gone; else nullptr.
    Device* Usable(AdapterHandle handle) const;
    // The reply to one report, empty for none.
    std::vector<std::uint8_t> Execute(Device& device, const std::uint8_t* report);
    std::vector<std::uint8_t> ExecuteWrite(Device& device, const std::uint8_t* report);
    std::vector<std::uint8_t> ExecuteRead(Device& device, const std::uint8_t* report);
    // Marks the device gone when its transport is (asked after a failed transfer, or by
    // AdapterGone). True when it is.
    bool NoteTransportGone(Device& device);

    std::unique_ptr<TransportPort> port_;
    HandleTable<Device> opened_;
};

}  // namespace tmv14

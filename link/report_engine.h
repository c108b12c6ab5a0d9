#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "link/adapter.h"
#include "link/handle_table.h"

namespace tmv14 {

// The bus under the report engine: it moves bytes to and from 7-bit addresses and knows
// nothing of reports.
class ByteTransport {
public:
    virtual ~ByteTransport() = default;
    // One write transfer of `data` to the device at `address`; true when it was acknowledged.
    virtual bool Write(int address, std::span<const std::uint8_t> data) = 0;
    // One read transfer filling `data` from the device at `address`; true when every byte came.
    virtual bool Read(int address, std::span<std::uint8_t> data) = 0;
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

    // The calls below let a driver act as an adapter with its own faults does (the simulator).
    // For a driver that hears of an unplug itself: the adapter behind `handle` is gone, and with
    // it every reply it had not yet given.
    void Pulled(AdapterHandle handle);
    // True when WriteAdapterReport would carry out a report of `length` bytes on `pipe`.
    bool TakesReport(AdapterHandle handle, std::uint32_t pipe, std::uint32_t length) const;
    // Takes back the reply queued last on `handle`, so that it comes late or never; nullopt when
    // none is queued.
    std::optional<std::vector<std::uint8_t>> WithdrawReply(AdapterHandle handle);
    // Queues `reply` on `handle` behind the others, as if it had just arrived.
    void DeliverLate(AdapterHandle handle, std::vector<std::uint8_t> reply);
    // Stands for a write report cut short on its way: nothing reached the bus, and the reply,
    // in place of any queued before, says so.
    void AnswerCutShort(AdapterHandle handle);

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

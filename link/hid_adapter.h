#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/handle_table.h"

namespace tmv14 {

// One attached HID device as enumeration reports it. A device may be listed once per
// top-level collection of its report descriptor, each time with the same path.
struct HidDeviceEntry {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // Names this attachment: a device pulled and plugged back, even at the same path, gets
    // another. Empty when the system does not tell.
    std::string attachment{};
};

// An opened HID device; destroying it closes the device.
class HidConnection {
public:
    virtual ~HidConnection() = default;
    // hid_read_timeout: bytes read, 0 on timeout, -1 on error.
    virtual int Read(std::uint8_t* data, std::size_t length, int timeoutMs) = 0;
    // hid_write: `data` starts with the report number; bytes written, or -1 on error.
    virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
};

// The few hidapi calls the driver makes, so that tests can stand in for the hardware.
class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Every attached HID device.
    virtual std::vector<HidDeviceEntry> Enumerate() = 0;
    // Opens the device at `path`; nullptr when it cannot be opened.
    virtual std::unique_ptr<HidConnection> Open(const std::string& path) = 0;
    // Why the last Open failed, e.g. "Permission denied"; empty when not known.
    virtual std::string LastOpenError() const { return {}; }
};

// The hidapi-hidraw backend. hid_init runs on construction, saying on stderr why when it fails,
// and hid_exit on destruction.
std::unique_ptr<HidBackend> MakeHidapiBackend();

// The real USB adapter: the HID devices with a known product id, optionally of one vendor only,
// each counted once whatever its number of collections. A handle stands for one attachment.
// Reports are unnumbered: each is written behind the report-number byte 0x00. When such a
// device is listed but cannot be opened, OpenAdapter says on stderr which node and why.
// A reply that comes after its read timed out is dropped before the next report is sent.
class HidAdapter final : public Adapter {
public:
    explicit HidAdapter(std::unique_ptr<HidBackend> backend,
                        std::optional<std::uint16_t> vendorId = std::nullopt);
    ~HidAdapter() override;

    AdapterHandle OpenAdapter() override;
    void CloseAdapter(AdapterHandle handle) override;
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe, std::uint8_t* buffer,
                                    std::uint32_t length) override;
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                     const std::uint8_t* buffer, std::uint32_t length) override;
    std::uint32_t CountAdapters() override;
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override;
    void SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) override;
    bool AdapterGone(AdapterHandle handle) override;

    // The attached adapters: HID devices of a known product (and of the chosen vendor).
    std::vector<HidDeviceEntry> AttachedAdapters();

private:
    struct OpenedDevice;

    bool StillAttached(const OpenedDevice& opened, const std::vector<HidDeviceEntry>& attached);
    // After a failed transfer: marks the device gone when it is no longer attached.
    void NoteFailure(OpenedDevice& opened);
    // Reads and drops every reply still queued, waiting once for one that is late.
    void DiscardStaleReplies(OpenedDevice& opened);

    std::unique_ptr<HidBackend> backend_;
    std::optional<std::uint16_t> vendorId_;
    HandleTable<OpenedDevice> opened_;
};

}  // namespace tmv14

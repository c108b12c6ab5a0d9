/*
 * Drives the USB adapter as a HID device through a replaceable backend, normally hidapi. Opening
 * lists the matching devices and either returns the handle of one still attached or opens the
 * first. Traffic is a report written and a reply read, and each write first clears out old replies
 * so that a late one is not taken for the new answer. A failed transfer makes the adapter look
 * itself up in a fresh listing; if it is missing, the handle is marked gone for good and carries
 * no more reports.
 */
#include "link/hid_adapter.h"

#include <hidapi.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <iostream>
#include <utility>

#include "link/products.h"
#include "link/reports.h"
#include "model/hex_text.h"

namespace tmv14 {
namespace {

// hidapi expects the report number as the first byte of a write, and zero for devices that do not
// number their reports.
constexpr std::uint8_t UnnumberedReport = 0x00;

// Owns the hidapi device, so destroying the connection is what closes it. Read returns the byte
// count, 0 when the time ran out and a negative number on failure; the code below depends on
// telling these three apart.
class HidapiConnection final : public HidConnection {
public:
    explicit HidapiConnection(hid_device* device) : device_(device) {}
    ~HidapiConnection() override { hid_close(device_); }
    int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        return hid_read_timeout(device_, data, length, timeoutMs);
    }
    int Write(const std::uint8_t* data, std::size_t length) override {
        return hid_write(device_, data, length);
    }

private:
    hid_device* device_;
};

// The kernel numbers every HID device it creates anew ("0003:VVVV:PPPP.NNNN"), so the name
// behind a hidraw node tells one attachment from the next at the same node.
std::string Attachment(const std::string& hidrawPath) {
    // For /dev/hidraw3 this reads the link /sys/class/hidraw/hidraw3/device and keeps the last
    // part of its target. If the link cannot be read the name is empty, and between two empty
    // names the path alone decides whether it is the same attachment.
    const std::filesystem::path node(hidrawPath);
    std::error_code error;
    const auto device = std::filesystem::read_symlink(
        std::filesystem::path("/sys/class/hidraw") / node.filename() / "device", error);
    return error ? std::string() : device.filename().string();
}

// hidapi's error text, in the multibyte encoding it was made from.
std::string ErrorText(const wchar_t* text) {
    if (!text) {
        return {};
    }
    std::mbstate_t state{};
    const wchar_t* source = text;
    // The first pass, without a destination, only measures. The length leaves out the terminator,
    // so the second pass fills the string exactly. Text that the current locale cannot express
    // gives an empty result.
    const std::size_t length = std::wcsrtombs(nullptr, &source, 0, &state);
    if (length == static_cast<std::size_t>(-1)) {
        return {};
    }
    std::string narrow(length, '\0');
    source = text;
    state = {};
    std::wcsrtombs(narrow.data(), &source, length, &state);
    return narrow;
}

class HidapiBackend final : public HidBackend {
public:
    HidapiBackend() {
        // Without it no adapter is ever listed, so the reason is the only clue the user gets.
        if (hid_init() != 0) {
            std::cerr << "Cannot start hidapi: " << ErrorText(hid_error(nullptr)) << ".\n"
                      << std::flush;
        }
    }
    ~HidapiBackend() override { hid_exit(); }

    std::vector<HidDeviceEntry> Enumerate() override {
        std::vector<HidDeviceEntry> entries;
        // Zero for vendor and product matches every HID device; AttachedAdapters does the
        // choosing. The strings are copied before the list is freed.
        hid_device_info* list = hid_enumerate(0, 0);
        for (const hid_device_info* info = list; info; info = info->next) {
            const std::string path = info->path ? info->path : "";
            entries.push_back({path, info->vendor_id, info->product_id, Attachment(path)});
        }
        hid_free_enumeration(list);
        return entries;
    }

    std::unique_ptr<HidConnection> Open(const std::string& path) override {
        hid_device* device = hid_open_path(path.c_str());
        // Copied at once, because later hidapi calls may replace the text. A successful open
        // clears the earlier reason.
        lastOpenError_ = device ? std::string() : ErrorText(hid_error(nullptr));
        return device ? std::make_unique<HidapiConnection>(device) : nullptr;
    }

    std::string LastOpenError() const override { return lastOpenError_; }

private:
    std::string lastOpenError_;
};

// The cause is recognised by how the reason ends, so this relies on the backend's text closing
// with the system's own error wording. An empty reason still prints the udev advice.
void ReportOpenFailure(const HidDeviceEntry& entry, const std::string& reason) {
    std::cerr << "Cannot open the USB-to-I2C adapter " << entry.path << " (product "
              << HexDigits(entry.productId, 4)
              << "): " << (reason.empty() ? "reason unknown" : reason) << ".\n";
    // A node that vanished was unplugged while it was opened; no rule would have helped.
    if (!reason.ends_with(std::strerror(ENOENT)) && !reason.ends_with(std::strerror(ENODEV))) {
        // Most often the node belongs to root because the udev rule is not installed.
        std::cerr << "The udev rule 70-tmv14-configurator.rules gives the user at the seat "
                     "access to it: install the package, then plug the adapter in again.\n";
    }
    std::cerr << std::flush;
}

}  // namespace

std::unique_ptr<HidBackend> MakeHidapiBackend() {
    return std::make_unique<HidapiBackend>();
}

// What an AdapterHandle points to. It stays in the table after closing, with only the connection
// released.
struct HidAdapter::OpenedDevice : AdapterDevice {
    std::string path;
    std::string attachment;
    std::uint16_t productId = 0;
    std::unique_ptr<HidConnection> connection;  // null once closed
    bool IsOpen() const { return connection != nullptr; }
    // Until SetAdapterReadTimeout is called, reads return at once with whatever has already
    // arrived.
    int readTimeoutMs = 0;
    bool gone = false;
    // A read timed out, so its reply may still come and must not answer the next report.
    bool replyOwed = false;
    // Waiting for an owed reply found none: replies are being lost, not delayed, so do not
    // wait again until one arrives.
    bool repliesLost = false;
};

HidAdapter::HidAdapter(std::unique_ptr<HidBackend> backend, std::optional<std::uint16_t> vendorId)
    : backend_(std::move(backend)), vendorId_(vendorId) {}

// Defined here because OpenedDevice must be a complete type where the table destroys its entries.
HidAdapter::~HidAdapter() = default;

std::vector<HidDeviceEntry> HidAdapter::AttachedAdapters() {
    std::vector<HidDeviceEntry> adapters;
    for (HidDeviceEntry& entry : backend_->Enumerate()) {
        const bool adapter =
            FindProduct(entry.productId) && (!vendorId_ || entry.vendorId == *vendorId_);
        // hidapi may list one node several times, for instance once per HID usage. Counted twice,
        // a single adapter would make ConnectGateway answer TooManyAdapters.
        const bool listed = std::ranges::any_of(
            adapters, [&](const HidDeviceEntry& known) { return known.path == entry.path; });
        if (adapter && !listed) {
            adapters.push_back(std::move(entry));
        }
    }
    return adapters;
}

// An adapter keeps its handle while it stays attached, wherever it now stands in the
// enumeration; plugged back at the same path it is another attachment.
bool HidAdapter::StillAttached(const OpenedDevice& opened,
                               const std::vector<HidDeviceEntry>& attached) {
    return !opened.gone && std::ranges::any_of(attached, [&](const HidDeviceEntry& entry) {
        return entry.path == opened.path && entry.attachment == opened.attachment;
    });
}

AdapterHandle HidAdapter::OpenAdapter() {
    const auto attached = AttachedAdapters();
    if (attached.empty()) {
        return nullptr;
    }
    // Opening again while the adapter stays attached yields the same handle, not a second
    // connection. After a replug the old entry no longer matches, so a new one is opened below.
    if (OpenedDevice* kept = opened_.FindOpen(
            [&](const OpenedDevice& opened) { return StillAttached(opened, attached); })) {
        return kept;
    }
    // Only the first adapter listed is tried; if it cannot be opened, the others are not.
    auto connection = backend_->Open(attached.front().path);
    if (!connection) {
        ReportOpenFailure(attached.front(), backend_->LastOpenError());
        return nullptr;
    }
    auto opened = std::make_unique<OpenedDevice>();
    opened->path = attached.front().path;
    opened->attachment = attached.front().attachment;
    opened->productId = attached.front().productId;
    opened->connection = std::move(connection);
    return opened_.Add(std::move(opened));
}

void HidAdapter::CloseAdapter(AdapterHandle handle) {
    if (OpenedDevice* opened = opened_.Live(handle)) {
        opened->connection.reset();
    }
}

// An error alone does not mark the adapter gone; it must also be missing from a fresh listing.
// Once set, the mark stays and the listing is skipped.
void HidAdapter::NoteFailure(OpenedDevice& opened) {
    opened.gone = opened.gone || !StillAttached(opened, AttachedAdapters());
}

// With a 1000 ms timeout, a read that ran out makes the next write wait up to another 1000 ms for
// the late reply. If none comes, repliesLost lets later writes skip that wait, so a device that
// drops replies does not slow down every report.
void HidAdapter::DiscardStaleReplies(OpenedDevice& opened) {
    ReportBuffer scratch;
    const bool waitForOwed = opened.replyOwed && !opened.repliesLost;
    opened.replyOwed = false;
    if (waitForOwed &&
        opened.connection->Read(scratch.data(), scratch.size(), opened.readTimeoutMs) == 0) {
        opened.repliesLost = true;
    }
    int read = 0;
    // A zero timeout takes only what is already queued, so this empties the queue without waiting.
    while ((read = opened.connection->Read(scratch.data(), scratch.size(), 0)) > 0) {
    }
    if (read < 0) {
        NoteFailure(opened);
    }
}

std::uint32_t HidAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                            std::uint8_t* buffer, std::uint32_t length) {
    OpenedDevice* opened = opened_.Live(handle);
    // These cases return 0 just as a timeout does; AdapterGone tells a lost adapter from a silent
    // one.
    if (!opened || opened->gone || pipe != AdapterPipe || length == 0) {
        return 0;
    }
    const int read = opened->connection->Read(buffer, length, opened->readTimeoutMs);
    if (read < 0) {
        NoteFailure(*opened);
        return 0;
    }
    // Any reply settles the debt and ends the lost state; another timeout renews the debt but
    // leaves repliesLost as it was.
    opened->replyOwed = read == 0;
    opened->repliesLost = opened->repliesLost && read == 0;
    return std::min(static_cast<std::uint32_t>(read), length);
}

std::uint32_t HidAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                             const std::uint8_t* buffer, std::uint32_t length) {
    OpenedDevice* opened = opened_.Live(handle);
    if (!opened || opened->gone || pipe != AdapterPipe || length == 0) {
        return 0;
    }
    // Must precede the write, since afterwards an old reply could not be told from the new one.
    DiscardStaleReplies(*opened);
    std::vector<std::uint8_t> numbered;
    numbered.reserve(length + 1);
    numbered.push_back(UnnumberedReport);
    numbered.insert(numbered.end(), buffer, buffer + length);
    // A 64-byte report goes out as 65 bytes, and a result of 65 is returned as 64. A result of 1
    // or less means nothing of the report was sent and becomes 0.
    const int written = opened->connection->Write(numbered.data(), numbered.size());
    if (written < 0) {
        NoteFailure(*opened);
    }
    // hidapi counts the report-number byte; callers count the report alone.
    return written > 1 ? std::min(static_cast<std::uint32_t>(written - 1), length) : 0;
}

std::uint32_t HidAdapter::CountAdapters() {
    return static_cast<std::uint32_t>(AttachedAdapters().size());
}

std::uint32_t HidAdapter::GetAdapterProductId(AdapterHandle handle) {
    const OpenedDevice* opened = opened_.Live(handle);
    return opened ? opened->productId : 0;
}

void HidAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    if (OpenedDevice* opened = opened_.Live(handle)) {
        // Capped because hidapi takes a signed timeout, and a negative one would block until a
        // report arrives.
        opened->readTimeoutMs = static_cast<int>(std::min<std::uint32_t>(milliseconds, INT32_MAX));
    }
}

bool HidAdapter::AdapterGone(AdapterHandle handle) {
    OpenedDevice* opened = opened_.Live(handle);
    if (opened) {
        // Checks the listing even when no transfer has failed, so an unplug is noticed on an idle
        // adapter. A closed or unknown handle answers false.
        NoteFailure(*opened);
    }
    return opened && opened->gone;
}

}  // namespace tmv14

// Presents the USB-to-I2C adapter to a Linux kernel, through uhid or a configfs HID gadget on
// dummy_hcd, and answers its reports with the project's simulator. Runs inside the kernel lab's
// guest; prints "ready NODE" each time an adapter's hidraw node is there, "unplugged" each time
// one is removed.
//
// Usage: adapter_emulator uhid|gadget [--setup=SETUP] [--late=N] [--unplug-at=N]

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "tmv14/adapter_vendor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Past the program's 1000 ms read time-out.
constexpr auto LateReplyDelay = 1300ms;
// A person at the bench: pulls a used adapter once the program has been quiet this long, and
// needs this long to plug in the next.
constexpr auto BenchIdleTime = 300ms;
constexpr auto BenchReplugTime = 200ms;
constexpr auto NodeWaitLimit = 60s;
// Any vendor id serves when the build matches product ids alone.
constexpr std::uint16_t LabVendorId = tmv14::ConfiguredAdapterVendorId.value_or(0x1209);

volatile std::sig_atomic_t stopRequested = 0;

[[noreturn]] void Fail(const std::string& what) {
    std::cerr << "adapter_emulator: " << what << ": " << std::strerror(errno) << std::endl;
    std::exit(1);
}

// One vendor-defined input and one output report of `size` bytes, without report ids.
Bytes ReportDescriptor(std::uint8_t size) {
    return {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,                          // vendor collection
            0x09, 0x02, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, size,  //
            0x81, 0x02,                                                        // input
            0x09, 0x03, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, size,  //
            0x91, 0x02,                                                        // output
            0xC0};
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    if (!out) {
        Fail("cannot write " + path.string());
    }
}

// Waits for `found` to give a node; a device appears when the kernel and udev get to it.
std::string WaitFor(const std::function<std::string()>& found, const std::string& what) {
    const auto deadline = Clock::now() + NodeWaitLimit;
    while (!stopRequested && Clock::now() < deadline) {
        const std::string node = found();
        if (!node.empty()) {
            return node;
        }
        std::this_thread::sleep_for(10ms);
    }
    errno = ETIMEDOUT;
    Fail("no " + what);
}

// The hidraw node of the HID device whose unique id is `uniq`, once its node exists.
std::string HidrawWithUniq(const std::string& uniq) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/hidraw", error)) {
        const std::string uevent = ReadText(entry.path() / "device" / "uevent");
        const fs::path node = fs::path("/dev") / entry.path().filename();
        if (uevent.find("HID_UNIQ=" + uniq + "\n") != std::string::npos && fs::exists(node)) {
            return node.string();
        }
    }
    return {};
}

// The adapter as the kernel sees it.
class KernelDevice {
public:
    virtual ~KernelDevice() = default;
    // Attaches the device; returns its hidraw node.
    virtual std::string Plug(std::uint16_t productId, std::uint8_t reportSize) = 0;
    virtual void Unplug() = 0;
    virtual int FileDescriptor() const = 0;
    // Called when the descriptor is readable: the output report that arrived, if one did.
    virtual std::optional<Bytes> TakeOutput() = 0;
    // False when the device cannot take it yet; poll for POLLOUT and send it again.
    virtual bool SendInput(const Bytes& report) = 0;
    virtual bool WaitsForWritable() const { return false; }
};

class UhidDevice final : public KernelDevice {
public:
    UhidDevice() : fd_(::open("/dev/uhid", O_RDWR | O_CLOEXEC)) {
        if (fd_ < 0) {
            Fail("cannot open /dev/uhid");
        }
    }
    ~UhidDevice() override {
        Unplug();
        ::close(fd_);
    }

    std::string Plug(std::uint16_t productId, std::uint8_t reportSize) override {
        reportSize_ = reportSize;
        uhid_event event{};
        event.type = UHID_CREATE2;
        auto& create = event.u.create2;
        const std::string uniq =
            "lab-" + std::to_string(::getpid()) + "-" + std::to_string(++plugs_);
        std::snprintf(reinterpret_cast<char*>(create.name), sizeof create.name, "lab adapter");
        std::snprintf(reinterpret_cast<char*>(create.phys), sizeof create.phys, "uhid-lab");
        std::snprintf(reinterpret_cast<char*>(create.uniq), sizeof create.uniq, "%s", uniq.c_str());
        const Bytes descriptor = ReportDescriptor(reportSize);
        std::copy(descriptor.begin(), descriptor.end(), create.rd_data);
        create.rd_size = static_cast<std::uint16_t>(descriptor.size());
        create.bus = BUS_USB;
        create.vendor = LabVendorId;
        create.product = productId;
        Send(event);
        created_ = true;
        return WaitFor([&] { return HidrawWithUniq(uniq); }, "hidraw node for " + uniq);
    }

    void Unplug() override {
        if (created_) {
            uhid_event event{};
            event.type = UHID_DESTROY;
            Send(event);
            created_ = false;
        }
    }

    int FileDescriptor() const override { return fd_; }

    std::optional<Bytes> TakeOutput() override {
        uhid_event event{};
        if (::read(fd_, &event, sizeof event) <= 0) {
            return std::nullopt;
        }
        switch (event.type) {
            case UHID_OUTPUT: {
                const auto& output = event.u.output;
                Bytes report(output.data, output.data + output.size);
                // hidraw hands on the report-number byte 0 of an unnumbered report.
                if (report.size() == reportSize_ + 1u && report.front() == 0) {
                    report.erase(report.begin());
                }
                return report;
            }
            case UHID_GET_REPORT:
            case UHID_SET_REPORT: {
                // No feature reports: refuse so that the asker does not hang.
                uhid_event reply{};
                const bool get = event.type == UHID_GET_REPORT;
                reply.type = get ? UHID_GET_REPORT_REPLY : UHID_SET_REPORT_REPLY;
                (get ? reply.u.get_report_reply.id : reply.u.set_report_reply.id) =
                    get ? event.u.get_report.id : event.u.set_report.id;
                (get ? reply.u.get_report_reply.err : reply.u.set_report_reply.err) = EIO;
                Send(reply);
                return std::nullopt;
            }
            default:
                return std::nullopt;
        }
    }

    bool SendInput(const Bytes& report) override {
        if (!created_) {
            return true;
        }
        uhid_event event{};
        event.type = UHID_INPUT2;
        event.u.input2.size = static_cast<std::uint16_t>(report.size());
        std::copy(report.begin(), report.end(), event.u.input2.data);
        Send(event);
        return true;
    }

private:
    void Send(const uhid_event& event) {
        if (::write(fd_, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
            Fail("uhid write");
        }
    }

    int fd_;
    bool created_ = false;
    int plugs_ = 0;
    std::uint8_t reportSize_ = 0;
};

// A configfs HID gadget on the first UDC (dummy_hcd): usbhid binds it on the host side.
class GadgetDevice final : public KernelDevice {
public:
    GadgetDevice() : dir_("/sys/kernel/config/usb_gadget/lab" + std::to_string(::getpid())) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/sys/class/udc", error)) {
            udc_ = entry.path().filename().string();
            break;
        }
        if (udc_.empty()) {
            errno = ENODEV;
            Fail("no UDC in /sys/class/udc (is dummy_hcd loaded?)");
        }
    }
    ~GadgetDevice() override {
        Unplug();
        if (made_) {
            std::error_code error;
            fs::remove(dir_ / "configs/c.1/hid.usb0", error);
            for (const char* sub : {"configs/c.1/strings/0x409", "configs/c.1",
                                    "functions/hid.usb0", "strings/0x409", ""}) {
                ::rmdir((dir_ / sub).c_str());
            }
        }
    }

    std::string Plug(std::uint16_t productId, std::uint8_t reportSize) override {
        const std::string uniq =
            "lab-" + std::to_string(::getpid()) + "-" + std::to_string(++plugs_);
        Make(productId, reportSize);
        WriteText(dir_ / "strings/0x409/serialnumber", uniq);
        WriteText(dir_ / "UDC", udc_);
        bound_ = true;
        const std::string node =
            WaitFor([&] { return HidrawWithUniq(uniq); }, "hidraw node for " + uniq);
        const std::string number = ReadText(dir_ / "functions/hid.usb0/dev");
        const std::string gadgetNode = WaitFor(
            [&]() -> std::string {
                std::error_code error;
                for (const auto& entry : fs::directory_iterator("/sys/class/hidg", error)) {
                    const fs::path dev = fs::path("/dev") / entry.path().filename();
                    if (ReadText(entry.path() / "dev") == number && fs::exists(dev)) {
                        return dev.string();
                    }
                }
                return {};
            },
            "/dev/hidg node");
        // Non-blocking: a write waits for the host to poll, which it does only while open.
        fd_ = ::open(gadgetNode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) {
            Fail("cannot open " + gadgetNode);
        }
        return node;
    }

    void Unplug() override {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (bound_) {
            WriteText(dir_ / "UDC", "\n");
            bound_ = false;
        }
    }

    int FileDescriptor() const override { return fd_; }

    std::optional<Bytes> TakeOutput() override {
        Bytes report(reportSize_);
        const ssize_t got = ::read(fd_, report.data(), report.size());
        if (got <= 0) {
            return std::nullopt;
        }
        report.resize(static_cast<std::size_t>(got));
        return report;
    }

    bool SendInput(const Bytes& report) override {
        if (fd_ < 0) {
            return true;
        }
        waiting_ = ::write(fd_, report.data(), report.size()) < 0 && errno == EAGAIN;
        return !waiting_;
    }

    bool WaitsForWritable() const override { return waiting_; }

private:
    void Make(std::uint16_t productId, std::uint8_t reportSize) {
        reportSize_ = reportSize;
        if (!made_) {
            for (const char* sub : {"", "strings/0x409", "functions/hid.usb0", "configs/c.1",
                                    "configs/c.1/strings/0x409"}) {
                if (::mkdir((dir_ / sub).c_str(), 0755) != 0 && errno != EEXIST) {
                    Fail("cannot make " + (dir_ / sub).string());
                }
            }
            WriteText(dir_ / "idVendor", std::to_string(LabVendorId));
            WriteText(dir_ / "bcdUSB", "0x0200");
            WriteText(dir_ / "strings/0x409/manufacturer", "kernel lab");
            WriteText(dir_ / "strings/0x409/product", "lab adapter");
            WriteText(dir_ / "configs/c.1/strings/0x409/configuration", "lab");
            WriteText(dir_ / "functions/hid.usb0/protocol", "0");
            WriteText(dir_ / "functions/hid.usb0/subclass", "0");
            made_ = true;
        }
        // Attributes of a function linked into a configuration are fixed; unlink to change them.
        std::error_code error;
        fs::remove(dir_ / "configs/c.1/hid.usb0", error);
        WriteText(dir_ / "idProduct", std::to_string(productId));
        WriteText(dir_ / "functions/hid.usb0/report_length", std::to_string(reportSize));
        const Bytes descriptor = ReportDescriptor(reportSize);
        WriteText(dir_ / "functions/hid.usb0/report_desc",
                  std::string(descriptor.begin(), descriptor.end()));
        fs::create_directory_symlink(dir_ / "functions/hid.usb0", dir_ / "configs/c.1/hid.usb0",
                                     error);
        if (error) {
            errno = error.value();
            Fail("cannot link the HID function");
        }
    }

    fs::path dir_;
    std::string udc_;
    int fd_ = -1;
    int plugs_ = 0;
    bool made_ = false;
    bool bound_ = false;
    bool waiting_ = false;
    std::uint8_t reportSize_ = 0;
};

struct Options {
    std::string transport;
    std::string setup;
    long late = 0;      // the output report whose reply comes late, counted from 1
    long unplugAt = 0;  // the output report on whose arrival the device goes
};

std::optional<Options> ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&](const std::string& name) -> std::optional<std::string> {
            return argument.starts_with(name + "=")
                       ? std::optional(argument.substr(name.size() + 1))
                       : std::nullopt;
        };
        if (argument == "uhid" || argument == "gadget") {
            options.transport = argument;
        } else if (const auto setup = value("--setup")) {
            options.setup = *setup;
        } else if (const auto late = value("--late")) {
            options.late = std::stol(*late);
        } else if (const auto unplugAt = value("--unplug-at")) {
            options.unplugAt = std::stol(*unplugAt);
        } else {
            return std::nullopt;
        }
    }
    return options.transport.empty() ? std::nullopt : std::optional(options);
}

// The setups of the adapters plugged in one after another: the bench's, or the one adapter.
std::vector<tmv14::SimSetup> PlugSetups(const tmv14::SimSetup& setup) {
    tmv14::SimSetup one = setup;
    one.bench.clear();
    one.adapterCount = 1;
    one.realTime = false;  // the kernel and the program take the time; the model answers at once
    // The adapter's own time per report is kept by the emulator's reply queue: the model would
    // sleep it on every call, the reads that drain its replies included, and the emulator would
    // fall ever further behind the program's read time-out.
    one.transferLatency = {};
    if (setup.bench.empty()) {
        return {one};
    }
    std::vector<tmv14::SimSetup> plugs;
    for (const tmv14::SimBenchAdapter& adapter : setup.bench) {
        tmv14::SimSetup item = one;
        item.fault = adapter.fault;
        if (!adapter.gateway) {
            item.deviceAddresses.clear();
        }
        plugs.push_back(item);
    }
    return plugs;
}

void Say(const std::string& line) {
    std::cout << line << std::endl;
}

struct PendingReply {
    Clock::time_point due;
    Bytes report;
};

int Run(const Options& options, const tmv14::SimSetup& setup) {
    std::unique_ptr<KernelDevice> device;
    if (options.transport == "uhid") {
        device = std::make_unique<UhidDevice>();
    } else {
        device = std::make_unique<GadgetDevice>();
    }
    const std::vector<tmv14::SimSetup> plugSetups = PlugSetups(setup);
    const bool bench = !setup.bench.empty();
    const auto productId = static_cast<std::uint16_t>(setup.productId);
    const std::uint32_t known = tmv14::ReportSizeOfProduct(setup.productId);
    const auto reportSize = static_cast<std::uint8_t>(known != 0 ? known : 8);

    std::size_t nextPlug = 0;
    std::unique_ptr<tmv14::SimAdapter> sim;
    tmv14::AdapterHandle handle = nullptr;
    bool plugged = false;
    bool used = false;  // the program sent reports to the adapter plugged in now
    long outputs = 0;
    std::deque<PendingReply> replies;
    // The last report in or reply out: the bench waits for the program to be quiet.
    Clock::time_point lastActivity{};
    // The adapter carries one report at a time, each taking the setup's latency.
    Clock::time_point adapterFreeAt{};
    std::optional<Clock::time_point> plugAt = Clock::now();

    const auto unplug = [&] {
        device->Unplug();
        plugged = false;
        replies.clear();
        Say("unplugged");
        plugAt = nextPlug < plugSetups.size() ? std::optional(Clock::now() + BenchReplugTime)
                                              : std::nullopt;
    };

    while (!stopRequested) {
        const auto now = Clock::now();
        if (!plugged && plugAt && now >= *plugAt) {
            sim = std::make_unique<tmv14::SimAdapter>(plugSetups[nextPlug++]);
            handle = sim->OpenAdapter();
            Say("ready " + device->Plug(productId, reportSize));
            plugged = true;
            used = false;
            plugAt.reset();
        }
        if (!plugged && !plugAt) {
            return 0;  // every adapter has been plugged in and pulled out again
        }
        while (plugged && !replies.empty() && replies.front().due <= now &&
               !device->WaitsForWritable()) {
            if (!device->SendInput(replies.front().report)) {
                break;
            }
            replies.pop_front();
            lastActivity = now;
        }
        if (plugged && used && bench && replies.empty() && now - lastActivity >= BenchIdleTime) {
            unplug();
            continue;
        }

        auto wake = Clock::time_point::max();
        if (plugAt) {
            wake = *plugAt;
        }
        if (!replies.empty() && !device->WaitsForWritable()) {
            wake = std::min(wake, replies.front().due);
        }
        if (plugged && used && bench) {
            wake = std::min(wake, lastActivity + BenchIdleTime);
        }
        int timeout = -1;
        if (wake != Clock::time_point::max()) {
            timeout = static_cast<int>(std::max<long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
        }
        pollfd watched{device->FileDescriptor(),
                       static_cast<short>(POLLIN | (device->WaitsForWritable() ? POLLOUT : 0)), 0};
        if (::poll(&watched, plugged ? 1 : 0, timeout) <= 0 || !plugged) {
            continue;
        }
        if ((watched.revents & POLLOUT) && device->SendInput(replies.front().report)) {
            replies.pop_front();
            lastActivity = Clock::now();
        }
        if (!(watched.revents & POLLIN)) {
            continue;
        }
        const auto report = device->TakeOutput();
        if (!report) {
            continue;
        }
        ++outputs;
        used = true;
        lastActivity = Clock::now();
        if (outputs == options.unplugAt) {
            unplug();
            continue;
        }
        sim->WriteAdapterReport(handle, tmv14::AdapterPipe, report->data(),
                                static_cast<std::uint32_t>(report->size()));
        if (sim->AttachedProductIds().empty()) {
            unplug();  // the simulator's own fault pulled it out
            continue;
        }
        adapterFreeAt = std::max(adapterFreeAt, lastActivity) +
                        std::chrono::duration_cast<Clock::duration>(setup.transferLatency);
        tmv14::ReportBuffer buffer;
        while (const std::uint32_t got =
                   sim->ReadAdapterReport(handle, tmv14::AdapterPipe, buffer.data(), reportSize)) {
            auto due = adapterFreeAt + (outputs == options.late ? LateReplyDelay : 0ms);
            // Replies leave in order: one held back holds back those behind it.
            if (!replies.empty()) {
                due = std::max(due, replies.back().due);
            }
            replies.push_back({due, Bytes(buffer.begin(), buffer.begin() + got)});
        }
    }
    return 0;
}

void Stop(int) {
    stopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: adapter_emulator uhid|gadget [--setup=SETUP] [--late=N] "
                     "[--unplug-at=N]\n";
        return 2;
    }
    std::string why;
    const auto setup = tmv14::ParseSimSetup(options->setup, why);
    if (!setup) {
        std::cerr << "adapter_emulator: bad --setup: " << why << '\n';
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = Stop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return Run(*options, *setup);
}

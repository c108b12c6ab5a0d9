#include "link/i2c_dev_adapter.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <deque>
#include <fstream>
#include <system_error>
#include <thread>

#include "link/reports.h"

namespace tmv14 {
namespace {

constexpr std::string_view BusPrefix = "i2c-";

I2cNodeInfo InfoOf(const struct stat& status) {
    return I2cNodeInfo{status.st_dev, status.st_ino, status.st_gid, S_ISCHR(status.st_mode)};
}

class LinuxBusNode final : public I2cBusNode {
public:
    explicit LinuxBusNode(int fd) : fd_(fd) {}
    ~LinuxBusNode() override { ::close(fd_); }

    int Transfer(std::span<i2c_msg> messages) override {
        i2c_rdwr_ioctl_data data{messages.data(), static_cast<__u32>(messages.size())};
        const int done = ::ioctl(fd_, I2C_RDWR, &data);
        if (done < 0) {
            return errno;
        }
        return done == static_cast<int>(messages.size()) ? 0 : EIO;
    }

    int SetTimeout(unsigned long tenMilliseconds) override {
        return ::ioctl(fd_, I2C_TIMEOUT, tenMilliseconds) < 0 ? errno : 0;
    }

    I2cNodeInfo Identity() override {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            return {};
        }
        return InfoOf(status);
    }

private:
    int fd_;
};

class LinuxI2cDevSystem final : public I2cDevSystem {
public:
    std::optional<I2cNodeInfo> Stat(const std::string& path) override {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return InfoOf(status);
    }

    std::unique_ptr<I2cBusNode> Open(const std::string& path, int& error) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        return std::make_unique<LinuxBusNode>(fd);
    }

    std::string GroupName(std::uint32_t group) override {
        std::vector<char> scratch(4096);
        struct group entry {};
        struct group* found = nullptr;
        if (::getgrgid_r(group, &entry, scratch.data(), scratch.size(), &found) != 0 || !found) {
            return {};
        }
        return found->gr_name;
    }
};

}  // namespace

std::unique_ptr<I2cDevSystem> MakeLinuxI2cDevSystem() {
    return std::make_unique<LinuxI2cDevSystem>();
}

std::unique_ptr<I2cBusNode> OpenI2cBus(I2cDevSystem& system, const std::string& path,
                                       std::string& problem) {
    const auto info = system.Stat(path);
    if (!info) {
        problem = path + ": no such I2C bus node (is the i2c-dev module loaded?)";
        return nullptr;
    }
    if (!info->characterDevice) {
        problem = path + ": not an I2C bus node";
        return nullptr;
    }
    int error = 0;
    auto node = system.Open(path, error);
    if (node) {
        return node;
    }
    if (error == EACCES || error == EPERM) {
        const std::string group = system.GroupName(info->group);
        problem = path + ": permission denied";
        if (!group.empty()) {
            problem += "; it belongs to the group '" + group + "': join it (sudo usermod -aG " +
                       group + " $USER) and log in again";
        }
    } else {
        problem = path + ": " + std::generic_category().message(error);
    }
    return nullptr;
}

std::vector<I2cBusEntry> ListI2cBuses(const std::filesystem::path& classDirectory) {
    std::vector<std::pair<int, I2cBusEntry>> numbered;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(classDirectory, listError)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(BusPrefix)) {
            continue;
        }
        int number = 0;
        const char* end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(name.data() + BusPrefix.size(), end, number);
        if (error != std::errc{} || stop != end) {
            continue;
        }
        std::string busName;
        std::ifstream nameFile(entry.path() / "name");
        std::getline(nameFile, busName);
        numbered.push_back({number, {"/dev/" + name, busName}});
    }
    std::ranges::sort(numbered, {}, &std::pair<int, I2cBusEntry>::first);
    std::vector<I2cBusEntry> buses;
    for (auto& [number, bus] : numbered) {
        buses.push_back(std::move(bus));
    }
    return buses;
}

struct I2cDevAdapter::OpenedBus : AdapterDevice {
    std::unique_ptr<I2cBusNode> node;  // null once closed
    I2cNodeInfo info;
    std::deque<std::vector<std::uint8_t>> replies;
};

I2cDevAdapter::I2cDevAdapter(std::unique_ptr<I2cDevSystem> system, std::string path,
                             std::function<void(const std::string&)> reportOpenProblem)
    : system_(std::move(system)),
      path_(std::move(path)),
      reportOpenProblem_(std::move(reportOpenProblem)) {}

I2cDevAdapter::~I2cDevAdapter() = default;

I2cDevAdapter::OpenedBus* I2cDevAdapter::Live(AdapterHandle handle) {
    const auto found = std::ranges::find_if(
        opened_, [handle](const auto& opened) { return opened.get() == handle; });
    return found != opened_.end() && (*found)->node ? found->get() : nullptr;
}

bool I2cDevAdapter::NodeGone(const OpenedBus& bus) {
    const auto now = system_->Stat(path_);
    return !now || !now->SameNode(bus.info);
}

AdapterHandle I2cDevAdapter::OpenAdapter() {
    for (const auto& opened : opened_) {
        if (opened->node && !NodeGone(*opened)) {
            return opened.get();
        }
    }
    std::string problem;
    auto node = OpenI2cBus(*system_, path_, problem);
    if (!node) {
        if (reportOpenProblem_) {
            reportOpenProblem_(problem);
        }
        return nullptr;
    }
    auto opened = std::make_unique<OpenedBus>();
    opened->node = std::move(node);
    // The node opened, not whatever a second look at the path would find.
    opened->info = opened->node->Identity();
    opened_.push_back(std::move(opened));
    return opened_.back().get();
}

void I2cDevAdapter::CloseAdapter(AdapterHandle handle) {
    if (OpenedBus* opened = Live(handle)) {
        opened->node.reset();
        opened->replies.clear();
    }
}

std::uint32_t I2cDevAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                               std::uint8_t* buffer, std::uint32_t length) {
    OpenedBus* opened = Live(handle);
    // Every transfer is done when its report is written: a reply not queued by then never comes.
    if (!opened || pipe != AdapterPipe || length == 0 || opened->replies.empty()) {
        return 0;
    }
    const auto reply = std::move(opened->replies.front());
    opened->replies.pop_front();
    const auto count = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(reply.size()));
    std::copy_n(reply.begin(), count, buffer);
    return count;
}

std::uint32_t I2cDevAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                const std::uint8_t* buffer, std::uint32_t length) {
    OpenedBus* opened = Live(handle);
    if (!opened || pipe != AdapterPipe || length == 0 || length != ReportSize(*this, handle)) {
        return 0;
    }
    auto reply = Execute(*opened, buffer);
    if (!reply) {
        return 0;
    }
    if (!reply->empty()) {
        opened->replies.push_back(std::move(*reply));
    }
    return length;
}

std::optional<std::vector<std::uint8_t>> I2cDevAdapter::Execute(OpenedBus& bus,
                                                                const std::uint8_t* report) {
    switch (report[ReportIdOffset]) {
        case WriteReport::Id:
            return ExecuteWrite(bus, report);
        case ReadRequest::Id:
            return ExecuteRead(bus, report);
        default:
            return std::vector<std::uint8_t>{};  // enable report: a bus node is always on; no reply
    }
}

std::optional<std::vector<std::uint8_t>> I2cDevAdapter::ExecuteWrite(OpenedBus& bus,
                                                                     const std::uint8_t* report) {
    const std::uint32_t size = ReportSize(*this, &bus);
    auto reply = EmptyReply(WriteReport::Id, size);
    const auto transfer = ParseWriteReport(report, size);
    if (!transfer) {
        return reply;  // status 0: nothing went out
    }
    std::vector<std::uint8_t> data(transfer->data.begin(), transfer->data.end());
    i2c_msg message{static_cast<__u16>(transfer->address), 0, static_cast<__u16>(data.size()),
                    data.data()};
    if (bus.node->Transfer({&message, 1}) != 0) {
        if (NodeGone(bus)) {
            return std::nullopt;
        }
        return reply;  // status 0: not acknowledged, or the bus failed
    }
    reply[WriteReply::StatusOffset] = transfer->BusByteCount();
    return reply;
}

std::optional<std::vector<std::uint8_t>> I2cDevAdapter::ExecuteRead(OpenedBus& bus,
                                                                    const std::uint8_t* report) {
    const std::uint32_t size = ReportSize(*this, &bus);
    auto reply = EmptyReply(ReadRequest::Id, size);
    const auto transfer = ParseReadRequest(report, size);
    if (!transfer) {
        return reply;  // count 0: nothing read
    }
    i2c_msg message{static_cast<__u16>(transfer->address), I2C_M_RD, transfer->count,
                    reply.data() + ReadReply::DataOffset};
    if (bus.node->Transfer({&message, 1}) != 0) {
        if (NodeGone(bus)) {
            return std::nullopt;
        }
        return reply;  // count 0 and no data: i2c-dev copies nothing back from a failed read
    }
    reply[ReadReply::CountOffset] = transfer->count;
    return reply;
}

std::uint32_t I2cDevAdapter::CountAdapters() {
    return system_->Stat(path_) ? 1 : 0;
}

std::uint32_t I2cDevAdapter::GetAdapterProductId(AdapterHandle handle) {
    return Live(handle) ? ReportedProductId : 0;
}

void I2cDevAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    if (OpenedBus* opened = Live(handle)) {
        constexpr std::uint32_t MillisecondsPerUnit = 10;
        opened->node->SetTimeout((milliseconds + MillisecondsPerUnit - 1) / MillisecondsPerUnit);
    }
}

void I2cDevAdapter::Pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace tmv14

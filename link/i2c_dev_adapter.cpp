/*
 * Lets a Linux I2C bus node play the part of the adapter. A written report is parsed, carried out
 * on the bus at once and answered by a reply put in the opened bus's queue, from which the next
 * read takes it; reading therefore never touches the bus. Each transfer goes out as a plain I2C
 * message or an SMBus call, by the dialect chosen at opening. A failed transfer gives a reply with
 * status or count 0 while the node is still there, and marks the handle gone when it is not.
 */
#include "link/i2c_dev_adapter.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <system_error>

#include "link/reports.h"
#include "model/hex_text.h"

namespace tmv14 {
namespace {

constexpr std::string_view BusPrefix = "i2c-";

// Shared by the look at a path and the look at an opened descriptor, so that both fill the same
// fields and can be compared with SameNode.
I2cNodeInfo InfoOf(const struct stat& status) {
    return I2cNodeInfo{status.st_dev, status.st_ino, status.st_gid, S_ISCHR(status.st_mode)};
}

// Owns the descriptor from construction on and closes it exactly once, on destruction. Its calls
// hand back errno as a value, read straight after the failing ioctl before another call can change
// it.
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
        // I2C_RDWR returns the number of messages carried out. A smaller number than asked for
        // sets no errno, so it is turned into EIO here.
        return done == static_cast<int>(messages.size()) ? 0 : EIO;
    }

    int Smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
              std::uint32_t size, i2c_smbus_data* data) override {
        // The SMBus request has no address field: the kernel uses the one last set on this
        // descriptor. It is set before every transfer because consecutive transfers may go to
        // different devices.
        if (::ioctl(fd_, I2C_SLAVE, static_cast<unsigned long>(address)) < 0) {
            return errno;
        }
        i2c_smbus_ioctl_data request{readWrite, command, size, data};
        return ::ioctl(fd_, I2C_SMBUS, &request) < 0 ? errno : 0;
    }

    std::optional<unsigned long> Functionality() override {
        unsigned long functions = 0;
        if (::ioctl(fd_, I2C_FUNCS, &functions) < 0) {
            return std::nullopt;
        }
        return functions;
    }

    int SetTimeout(unsigned long tenMilliseconds) override {
        return ::ioctl(fd_, I2C_TIMEOUT, tenMilliseconds) < 0 ? errno : 0;
    }

    I2cNodeInfo Identity() override {
        struct stat status {};
        // On failure the fields stay zero and characterDevice stays false.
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
        // Opened for reading and writing, as the bus is used both ways. O_CLOEXEC keeps the
        // descriptor from leaking into programs this process starts.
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
        // A return of 0 with a null result means that no such group exists, so both are checked.
        // An entry too large for the buffer also ends in an empty name.
        if (::getgrgid_r(group, &entry, scratch.data(), scratch.size(), &found) != 0 || !found) {
            return {};
        }
        // The name points into the scratch buffer, so it must be copied into the returned string
        // before that buffer is destroyed.
        return found->gr_name;
    }
};

}  // namespace

std::unique_ptr<I2cDevSystem> MakeLinuxI2cDevSystem() {
    return std::make_unique<LinuxI2cDevSystem>();
}

OpenedI2cBus OpenI2cBus(I2cDevSystem& system, const std::string& path, std::string& problem) {
    // This first look tells a missing node from one that may not be opened, and supplies the group
    // named in the permission message.
    const auto info = system.Stat(path);
    const std::string notABus = path + ": not an I2C bus node";
    if (!info) {
        problem = path + ": no such I2C bus node (is the i2c-dev module loaded?)";
        return {};
    }
    if (!info->characterDevice) {
        problem = notABus;
        return {};
    }
    int error = 0;
    // The error value is used only when no node comes back. An opened node that turns out unusable
    // is closed by its owner on the early returns below.
    auto node = system.Open(path, error);
    if (node) {
        const auto functions = node->Functionality();
        // A character device of another kind can pass the earlier check and even open; failing to
        // answer this query is what gives it away.
        if (!functions) {
            problem = notABus;
            return {};
        }
        // Plain I2C wins when a bus offers both, as it has neither the SMBus block limit nor the
        // need to name a register on reading.
        if (*functions & I2C_FUNC_I2C) {
            return {std::move(node), I2cDialect::Plain};
        }
        if ((*functions & SmbusFunctionsNeeded) == SmbusFunctionsNeeded) {
            return {std::move(node), I2cDialect::Smbus};
        }
        problem = path +
                  ": this bus offers neither plain I2C transfers nor the SMBus transfers the "
                  "gateway needs (send and receive byte, I2C block write and read)";
        return {};
    }
    if (error == EACCES || error == EPERM) {
        const std::string group = system.GroupName(info->group);
        problem = path + ": permission denied";
        // The advice to join is left out when the group id has no name, since the command would
        // lack its argument.
        if (!group.empty()) {
            problem += "; it belongs to the group '" + group + "': join it (sudo usermod -aG " +
                       group + " $USER) and log in again";
        }
    } else {
        problem = path + ": " + std::generic_category().message(error);
    }
    return {};
}

std::vector<I2cBusEntry> ListI2cBuses(const std::filesystem::path& classDirectory) {
    std::vector<std::pair<int, I2cBusEntry>> numbered;
    std::error_code listError;
    // With an error code passed in, a directory that cannot be opened gives an iterator already at
    // its end, so the loop body never runs and the result is empty.
    for (const auto& entry : std::filesystem::directory_iterator(classDirectory, listError)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(BusPrefix)) {
            continue;
        }
        int number = 0;
        const char* end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(name.data() + BusPrefix.size(), end, number);
        // Both tests are needed: a bare i2c- has no digits and sets the error, while i2c-1a parses
        // as 1 but stops before the end.
        if (error != std::errc{} || stop != end) {
            continue;
        }
        std::string busName;
        std::ifstream nameFile(entry.path() / "name");
        // If the name file cannot be read, busName stays empty and the bus is listed all the same.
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

// State of one opened bus. Once gone is set, nothing clears it: a bus that comes back needs a new
// OpenAdapter and so a new entry.
struct I2cDevAdapter::OpenedBus : AdapterDevice {
    std::unique_ptr<I2cBusNode> node;  // null once closed
    bool IsOpen() const { return node != nullptr; }
    I2cDialect dialect = I2cDialect::Plain;
    I2cNodeInfo info;
    bool gone = false;
    std::deque<std::vector<std::uint8_t>> replies;
    // SMBus reads name their first register; it is the one the last write to that device
    // pointed at.
    std::map<int, std::uint8_t> registerPointer;
};

I2cDevAdapter::I2cDevAdapter(std::unique_ptr<I2cDevSystem> system, std::string path,
                             std::function<void(const std::string&)> reportOpenProblem,
                             std::function<void(const std::string&)> trace)
    : system_(std::move(system)),
      path_(std::move(path)),
      reportOpenProblem_(std::move(reportOpenProblem)),
      trace_(std::move(trace)) {}

// Defined here, where OpenedBus is a complete type; the header only declares it.
I2cDevAdapter::~I2cDevAdapter() = default;

// Asks what lies at the path now and compares it with the node that was opened. A missing path and
// a different node in its place both count as gone.
bool I2cDevAdapter::NodeGone(const OpenedBus& bus) {
    const auto now = system_->Stat(path_);
    return !now || !now->SameNode(bus.info);
}

AdapterHandle I2cDevAdapter::OpenAdapter() {
    // An opened bus that is still the node at the path is handed out again, not opened twice.
    // Callers given the same handle share its queue, and a single CloseAdapter closes it for all
    // of them.
    if (OpenedBus* kept = opened_.FindOpen(
            [this](const OpenedBus& opened) { return !opened.gone && !NodeGone(opened); })) {
        return kept;
    }
    std::string problem;
    auto bus = OpenI2cBus(*system_, path_, problem);
    if (!bus.node) {
        if (reportOpenProblem_) {
            reportOpenProblem_(problem);
        }
        return nullptr;
    }
    auto opened = std::make_unique<OpenedBus>();
    opened->node = std::move(bus.node);
    opened->dialect = bus.dialect;
    // The node opened, not whatever a second look at the path would find.
    opened->info = opened->node->Identity();
    return opened_.Add(std::move(opened));
}

void I2cDevAdapter::CloseAdapter(AdapterHandle handle) {
    if (OpenedBus* opened = opened_.Live(handle)) {
        // Releasing the node closes the descriptor and makes IsOpen false. Unread replies go too,
        // so none outlives the bus it came from.
        opened->node.reset();
        opened->replies.clear();
    }
}

std::uint32_t I2cDevAdapter::ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                               std::uint8_t* buffer, std::uint32_t length) {
    OpenedBus* opened = opened_.Live(handle);
    // Every transfer is done when its report is written: a reply not queued by then never comes.
    if (!opened || pipe != AdapterPipe || length == 0 || opened->replies.empty()) {
        return 0;
    }
    // Each read consumes one whole reply. If the caller's buffer is shorter, the rest of that
    // reply is dropped and not kept for the next read.
    const auto reply = std::move(opened->replies.front());
    opened->replies.pop_front();
    const auto count = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(reply.size()));
    std::copy_n(reply.begin(), count, buffer);
    return count;
}

std::uint32_t I2cDevAdapter::WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                                const std::uint8_t* buffer, std::uint32_t length) {
    OpenedBus* opened = opened_.Live(handle);
    // A report of the wrong length is refused before anything is parsed or sent. A handle already
    // marked gone is refused without trying the bus.
    if (!opened || opened->gone || pipe != AdapterPipe || length == 0 ||
        length != ReportSize(*this, handle)) {
        return 0;
    }
    // An unread reply to an earlier report must not be taken for the answer to this one. The queue
    // thus holds at most one reply.
    opened->replies.clear();
    auto reply = Execute(*opened, buffer);
    // No value means the node has gone, and the write fails. An empty vector means success without
    // a reply, so the two must not be confused. A device that does not answer still counts as a
    // written report; its reply tells of the failure.
    if (!reply) {
        opened->gone = true;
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
    // The path is checked only after a failure, to tell a silent device from a bus that was
    // removed.
    if (WriteBytes(bus, transfer->address, transfer->data) != 0) {
        if (NodeGone(bus)) {
            return std::nullopt;
        }
        return reply;  // status 0: not acknowledged, or the bus failed
    }
    if (!transfer->data.empty()) {
        // Remembered only after a successful write, as a failed one may not have moved the
        // device's register pointer. A write of 10 20 to a device leaves 10 here, and a later
        // SMBus block read from it names register 10.
        bus.registerPointer[transfer->address] = transfer->data.front();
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
    // The bytes land directly in the reply behind its header. The count is filled in only after
    // success, so a failed read keeps count 0.
    if (ReadBytes(bus, transfer->address, transfer->count, reply.data() + ReadReply::DataOffset) !=
        0) {
        if (NodeGone(bus)) {
            return std::nullopt;
        }
        // count 0 and no data: i2c-dev copies nothing back from a failed read
        std::fill(reply.begin() + ReadReply::DataOffset, reply.end(), std::uint8_t{0});
        return reply;
    }
    reply[ReadReply::CountOffset] = transfer->count;
    return reply;
}

int I2cDevAdapter::WriteBytes(OpenedBus& bus, int address, std::span<const std::uint8_t> data) {
    int error = 0;
    std::string operation;
    if (bus.dialect == I2cDialect::Plain) {
        // The message needs a pointer to writable bytes, while the data is read-only, hence the
        // copy. It must live until the transfer returns.
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        i2c_msg message{static_cast<__u16>(address), 0, static_cast<__u16>(bytes.size()),
                        bytes.data()};
        error = bus.node->Transfer({&message, 1});
        operation = "i2c write " + HexBytes(data);
    } else if (data.size() == 1) {
        // In a send byte transfer the byte travels in the command field, so there is no data block
        // to pass.
        error = bus.node->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_WRITE, data[0],
                                I2C_SMBUS_BYTE, nullptr);
        operation = "smbus send byte " + HexDigits(data[0], 2);
    } else if (data.size() >= 2 && data.size() - 1 <= I2C_SMBUS_BLOCK_MAX) {
        // The first byte becomes the command and the rest the block, with block[0] holding the
        // length. For 10 20 30 the command is 10, block[0] is 2 and the block holds 20 30. The
        // length itself is not sent, so the bus carries the same three bytes as a plain write. One
        // command byte and a full block of 32 make 33 bytes the longest write.
        i2c_smbus_data block{};
        block.block[0] = static_cast<std::uint8_t>(data.size() - 1);
        std::ranges::copy(data.subspan(1), block.block + 1);
        error = bus.node->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_WRITE, data[0],
                                I2C_SMBUS_I2C_BLOCK_DATA, &block);
        operation = "smbus write i2c block, command " + HexDigits(data[0], 2) + ": " +
                    HexBytes(data.subspan(1));
    } else {
        // Reached for an empty write or one too long for a block. Nothing goes out on the bus, but
        // the attempt is still traced.
        error = EOPNOTSUPP;
        operation = "smbus write of " + std::to_string(data.size()) + " bytes";
    }
    Trace(address, operation, error);
    return error;
}

int I2cDevAdapter::ReadBytes(OpenedBus& bus, int address, std::uint8_t count, std::uint8_t* data) {
    int error = 0;
    std::string operation;
    std::uint8_t shown = count;  // the bytes that came off the bus
    if (bus.dialect == I2cDialect::Plain) {
        i2c_msg message{static_cast<__u16>(address), I2C_M_RD, count, data};
        error = bus.node->Transfer({&message, 1});
        operation = "i2c read " + std::to_string(count);
    } else if (count == ProbeReadCount) {
        // A probe only asks whether the device answers: one byte tells as much.
        i2c_smbus_data byte{};
        error = bus.node->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_READ, 0,
                                I2C_SMBUS_BYTE, &byte);
        // Only the first byte is stored, and the trace shows just that one. On success ExecuteRead
        // still reports the count that was asked for.
        data[0] = byte.byte;
        shown = 1;
        operation = "smbus receive byte";
    } else if (const auto pointer = bus.registerPointer.find(address);
               pointer != bus.registerPointer.end() && count <= I2C_SMBUS_BLOCK_MAX) {
        i2c_smbus_data block{};
        // Before the call block[0] says how many bytes to read; afterwards it holds how many came.
        block.block[0] = count;
        error = bus.node->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_READ,
                                pointer->second, I2C_SMBUS_I2C_BLOCK_DATA, &block);
        // A short block is a failed read, never data.
        error = error == 0 && block.block[0] != count ? EIO : error;
        // This copy is made even after an error, which is why ExecuteRead clears the data area
        // before it returns a failed read.
        std::copy_n(block.block + 1, count, data);
        operation = "smbus read i2c block, command " + HexDigits(pointer->second, 2) + ", length " +
                    std::to_string(count);
    } else {
        // Without an earlier successful write to this address there is no register to name, and a
        // count above the block limit does not fit either. The read fails without touching the
        // bus.
        error = EOPNOTSUPP;
        operation = "smbus read of " + std::to_string(count) + " bytes without a register";
    }
    if (error == 0) {
        operation += ": " + HexBytes(std::span<const std::uint8_t>(data, shown));
    }
    Trace(address, operation, error);
    return error;
}

void I2cDevAdapter::Trace(int address, const std::string& operation, int error) {
    if (!trace_) {
        return;
    }
    // A failed six-byte plain read at address 16 on /dev/i2c-1 starts as: /dev/i2c-1 10 i2c read 6
    // failed:, followed by the error's name and text.
    std::string line = path_ + " " + HexDigits(static_cast<unsigned>(address), 2) + " " + operation;
    if (error != 0) {
        // The name is null for a number the C library does not know; the number is then printed
        // instead.
        const char* name = strerrorname_np(error);
        line += std::string(" failed: ") + (name ? name : std::to_string(error)) + " (" +
                std::strerror(error) + ")";
    }
    trace_(line);
}

std::uint32_t I2cDevAdapter::CountAdapters() {
    // Counts the path as soon as something lies there, without opening it, so 1 does not promise
    // that OpenAdapter will succeed.
    return system_->Stat(path_) ? 1 : 0;
}

std::uint32_t I2cDevAdapter::GetAdapterProductId(AdapterHandle handle) {
    return opened_.Live(handle) ? ReportedProductId : 0;
}

void I2cDevAdapter::SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) {
    if (OpenedBus* opened = opened_.Live(handle)) {
        constexpr std::uint32_t MillisecondsPerUnit = 10;
        // Rounded up to whole units, so that 1 to 9 ms do not become 0: 25 ms gives (25 + 9) / 10
        // = 3 units, or 30 ms. The result of the call is ignored, so a refused time-out goes
        // unreported.
        opened->node->SetTimeout((milliseconds + MillisecondsPerUnit - 1) / MillisecondsPerUnit);
    }
}

bool I2cDevAdapter::AdapterGone(AdapterHandle handle) {
    OpenedBus* opened = opened_.Live(handle);
    // The path is looked up only while the bus is not yet known to be gone. An unknown handle is
    // reported as not gone.
    if (opened && !opened->gone) {
        opened->gone = NodeGone(*opened);
    }
    return opened && opened->gone;
}

}  // namespace tmv14

/*
 * Puts the report engine on a Linux I2C bus node. The port opens the node and hands the engine a
 * transport, which turns probes, register writes and register reads into plain I2C messages or
 * SMBus transfers, depending on the dialect found at opening. Each of these ends in Done, which
 * makes a bool of the errno value and writes the trace line. The port and its transports share the
 * system, the path and the trace function through one I2cDevBus.
 */
#include "link/i2c_dev_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "link/i2c_bus_open.h"
#include "link/report_engine.h"
#include "link/reports.h"
#include "model/hex_text.h"

namespace tmv14 {
namespace {

// What the port and every transport it opened share; each holds it, so none outlives it.
struct I2cDevBus {
    std::unique_ptr<I2cDevSystem> system;
    std::string path;
    // Empty when no trace is wanted; Done tests it before each use.
    std::function<void(const std::string&)> trace;
};

// One opened bus node: the transfers in the bus's dialect, each traced when asked for.
class I2cDevTransport final : public ByteTransport {
public:
    // Members are initialised in the order they are declared, so node_ must stay declared before
    // info_, which calls it. `opened.node` must not be null.
    I2cDevTransport(std::shared_ptr<I2cDevBus> bus, OpenedI2cBus opened)
        : bus_(std::move(bus)),
          node_(std::move(opened.node)),
          dialect_(opened.dialect),
          // The node opened, not whatever a second look at the path would find.
          info_(node_->Identity()) {}
    // The node closes while the system it came from is surely still there.
    ~I2cDevTransport() override { node_.reset(); }

    bool Probe(int address, std::span<std::uint8_t> answer) override;
    bool WriteRegisters(int address, std::uint8_t first,
                        std::span<const std::uint8_t> values) override;
    bool ReadRegisters(int address, std::optional<std::uint8_t> first,
                       std::span<std::uint8_t> values) override;

    // Looks at the path, because the open descriptor can still be answered by fstat after the node
    // was removed. A missing node and a different node at the same path both count as gone.
    bool Gone() override {
        const auto now = bus_->system->Stat(bus_->path);
        return !now || !now->SameNode(info_);
    }

    void SetTimeout(std::uint32_t milliseconds) override {
        constexpr std::uint32_t MillisecondsPerUnit = 10;
        // Rounds up, so that a wait is never shorter than asked: 25 ms gives (25 + 9) / 10 = 3
        // units, or 30 ms. 0 stays 0.
        node_->SetTimeout((milliseconds + MillisecondsPerUnit - 1) / MillisecondsPerUnit);
    }

private:
    // One I2C read message: the device sends from wherever its pointer stands.
    int PlainRead(int address, std::span<std::uint8_t> data);
    // True when `error` is 0; traces the transfer with what it read.
    bool Done(int address, std::string operation, int error,
              std::span<const std::uint8_t> read = {});

    std::shared_ptr<I2cDevBus> bus_;
    std::unique_ptr<I2cBusNode> node_;
    I2cDialect dialect_;
    I2cNodeInfo info_;
};

int I2cDevTransport::PlainRead(int address, std::span<std::uint8_t> data) {
    // A single read message with no write before it: no register byte is sent, and the caller
    // relies on where earlier transfers left the device's pointer.
    i2c_msg message{static_cast<__u16>(address), I2C_M_RD, static_cast<__u16>(data.size()),
                    data.data()};
    return node_->Transfer({&message, 1});
}

// In the plain dialect all of `answer` is read; over SMBus only its first byte is filled and the
// rest is left as it was. `answer` must hold at least one byte.
bool I2cDevTransport::Probe(int address, std::span<std::uint8_t> answer) {
    if (dialect_ == I2cDialect::Plain) {
        return Done(address, "i2c read " + std::to_string(answer.size()),
                    PlainRead(address, answer), answer);
    }
    // Whether the device answers is all a probe asks: one byte tells as much.
    i2c_smbus_data byte{};
    const int error =
        node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &byte);
    // Copied even when the transfer failed; the engine clears the data of a failed probe before it
    // replies.
    answer[0] = byte.byte;
    return Done(address, "smbus receive byte", error, answer.first(1));
}

bool I2cDevTransport::WriteRegisters(int address, std::uint8_t first,
                                     std::span<const std::uint8_t> values) {
    // The register byte leads and the values follow, as on the wire: register 0x10 with values
    // 0xAA and 0xBB becomes the three bytes 10 AA BB.
    std::vector<std::uint8_t> bytes{first};
    bytes.insert(bytes.end(), values.begin(), values.end());
    if (dialect_ == I2cDialect::Plain) {
        i2c_msg message{static_cast<__u16>(address), 0, static_cast<__u16>(bytes.size()),
                        bytes.data()};
        return Done(address, "i2c write " + HexBytes(bytes), node_->Transfer({&message, 1}));
    }
    // A write that only points at a register has no data. Send byte carries `first` in the command
    // field, so the data pointer may be null.
    if (values.empty()) {
        return Done(address, "smbus send byte " + HexDigits(first, 2),
                    node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_WRITE, first,
                                 I2C_SMBUS_BYTE, nullptr));
    }
    // The limit of 32 counts the values without the register byte, which travels as the command.
    // 33 values fail here before anything reaches the bus.
    if (values.size() > I2C_SMBUS_BLOCK_MAX) {
        return Done(address, "smbus write of " + std::to_string(bytes.size()) + " bytes",
                    EOPNOTSUPP);
    }
    i2c_smbus_data block{};
    // The first element of the block is its length and the data starts at index 1. For an I2C
    // block this length only informs the kernel and is not sent, so the wire carries the same
    // bytes as a plain write.
    block.block[0] = static_cast<std::uint8_t>(values.size());
    std::ranges::copy(values, block.block + 1);
    return Done(address,
                "smbus write i2c block, command " + HexDigits(first, 2) + ": " + HexBytes(values),
                node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_WRITE, first,
                             I2C_SMBUS_I2C_BLOCK_DATA, &block));
}

bool I2cDevTransport::ReadRegisters(int address, std::optional<std::uint8_t> first,
                                    std::span<std::uint8_t> values) {
    // `values` must hold at most 255 bytes, since the count is kept in eight bits.
    const auto count = static_cast<std::uint8_t>(values.size());
    // A plain read ignores `first`, so it works even when the engine has lost track of the
    // pointer.
    if (dialect_ == I2cDialect::Plain) {
        return Done(address, "i2c read " + std::to_string(count), PlainRead(address, values),
                    values);
    }
    // An SMBus block read names its first register itself.
    if (!first || count > I2C_SMBUS_BLOCK_MAX) {
        // The engine has no register to give after a probe or a failed transfer. Reads over SMBus
        // then fail here, with nothing sent, until a register write succeeds.
        return Done(address, "smbus read of " + std::to_string(count) + " bytes without a register",
                    EOPNOTSUPP);
    }
    i2c_smbus_data block{};
    block.block[0] = count;
    // The engine's tracked pointer becomes the command: after two values written from 0x10 it
    // stands at 0x12, and the next read asks for 0x12. block[0] goes in as the wanted length and
    // comes back as the length received.
    int error = node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_READ, *first,
                             I2C_SMBUS_I2C_BLOCK_DATA, &block);
    // A short block is a failed read, never data.
    error = error == 0 && block.block[0] != count ? EIO : error;
    // Runs after a failure too, so `values` means something only when the result is true.
    std::copy_n(block.block + 1, count, values.begin());
    return Done(address,
                "smbus read i2c block, command " + HexDigits(*first, 2) + ", length " +
                    std::to_string(count),
                error, values);
}

// Callers pass `read` as a view of the buffer the transfer filled, so its bytes are current by the
// time they are traced. They are shown only on success.
bool I2cDevTransport::Done(int address, std::string operation, int error,
                           std::span<const std::uint8_t> read) {
    if (!bus_->trace) {
        return error == 0;
    }
    std::string line =
        bus_->path + " " + HexDigits(static_cast<unsigned>(address), 2) + " " + operation;
    if (error != 0) {
        // This GNU function returns null for a number it does not know; the number itself is
        // printed then.
        const char* name = strerrorname_np(error);
        line += std::string(" failed: ") + (name ? name : std::to_string(error)) + " (" +
                std::strerror(error) + ")";
    } else if (!read.empty()) {
        line += ": " + HexBytes(read);
    }
    bus_->trace(line);
    return error == 0;
}

// The one bus at a path: there while its node is, opened with the problem told when it will not.
class I2cDevPort final : public TransportPort {
public:
    explicit I2cDevPort(std::shared_ptr<I2cDevBus> bus,
                        std::function<void(const std::string&)> reportOpenProblem)
        : bus_(std::move(bus)), reportOpenProblem_(std::move(reportOpenProblem)) {}

    // On failure the result has a null transport, which makes the engine's OpenAdapter return
    // nullptr.
    OpenedTransport Open() override {
        std::string problem;
        auto opened = OpenI2cBus(*bus_->system, bus_->path, problem);
        if (!opened.node) {
            if (reportOpenProblem_) {
                reportOpenProblem_(problem);
            }
            return {};
        }
        // bus_ is copied, not moved: the port needs it again to count, and to reopen once this
        // node has gone. The product id makes the engine use 8-byte reports and start with I2C on.
        return {std::make_unique<I2cDevTransport>(bus_, std::move(opened)), BusReportForm};
    }

    // Only checks that something exists at the path. A count of 1 does not promise that Open will
    // succeed.
    std::uint32_t Count() override { return bus_->system->Stat(bus_->path) ? 1 : 0; }

private:
    std::shared_ptr<I2cDevBus> bus_;
    std::function<void(const std::string&)> reportOpenProblem_;
};

}  // namespace

// `system` must not be null. The engine owns the port, while the bus data lives until the port and
// the last transport have let go of it. The trace goes into that shared data because transports
// use it; the open problem concerns the port alone.
std::unique_ptr<Adapter> MakeI2cDevAdapter(
    std::unique_ptr<I2cDevSystem> system, std::string path,
    std::function<void(const std::string&)> reportOpenProblem,
    std::function<void(const std::string&)> trace) {
    auto bus = std::make_shared<I2cDevBus>(
        I2cDevBus{std::move(system), std::move(path), std::move(trace)});
    return std::make_unique<ReportEngine>(
        std::make_unique<I2cDevPort>(std::move(bus), std::move(reportOpenProblem)));
}

}  // namespace tmv14

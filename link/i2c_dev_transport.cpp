#include "link/i2c_dev_transport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "link/i2c_bus_open.h"
#include "link/report_engine.h"
#include "link/reports.h"
#include "model/hex_text.h"

namespace tmv14 {
namespace {

// One opened bus node: the transfers in the bus's dialect, each traced when asked for.
class I2cDevTransport final : public ByteTransport {
public:
    I2cDevTransport(I2cDevSystem& system, const std::string& path, OpenedI2cBus bus,
                    const std::function<void(const std::string&)>& trace)
        : system_(system),
          path_(path),
          node_(std::move(bus.node)),
          dialect_(bus.dialect),
          // The node opened, not whatever a second look at the path would find.
          info_(node_->Identity()),
          trace_(trace) {}

    bool Write(int address, std::span<const std::uint8_t> data) override {
        if (WriteBytes(address, data) != 0) {
            return false;
        }
        if (!data.empty()) {
            registerPointer_[address] = data.front();
        }
        return true;
    }

    bool Read(int address, std::span<std::uint8_t> data) override {
        return ReadBytes(address, data) == 0;
    }

    bool Gone() override {
        const auto now = system_.Stat(path_);
        return !now || !now->SameNode(info_);
    }

    void SetTimeout(std::uint32_t milliseconds) override {
        constexpr std::uint32_t MillisecondsPerUnit = 10;
        node_->SetTimeout((milliseconds + MillisecondsPerUnit - 1) / MillisecondsPerUnit);
    }

private:
    // The bus's answer to one transfer: 0 or the errno value.
    int WriteBytes(int address, std::span<const std::uint8_t> data);
    int ReadBytes(int address, std::span<std::uint8_t> data);
    void Trace(int address, const std::string& operation, int error);

    I2cDevSystem& system_;
    const std::string& path_;
    std::unique_ptr<I2cBusNode> node_;
    I2cDialect dialect_;
    I2cNodeInfo info_;
    const std::function<void(const std::string&)>& trace_;
    // SMBus reads name their first register; it is the one the last write to that device
    // pointed at.
    std::map<int, std::uint8_t> registerPointer_;
};

int I2cDevTransport::WriteBytes(int address, std::span<const std::uint8_t> data) {
    int error = 0;
    std::string operation;
    if (dialect_ == I2cDialect::Plain) {
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        i2c_msg message{static_cast<__u16>(address), 0, static_cast<__u16>(bytes.size()),
                        bytes.data()};
        error = node_->Transfer({&message, 1});
        operation = "i2c write " + HexBytes(data);
    } else if (data.size() == 1) {
        error = node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_WRITE, data[0],
                             I2C_SMBUS_BYTE, nullptr);
        operation = "smbus send byte " + HexDigits(data[0], 2);
    } else if (data.size() >= 2 && data.size() - 1 <= I2C_SMBUS_BLOCK_MAX) {
        i2c_smbus_data block{};
        block.block[0] = static_cast<std::uint8_t>(data.size() - 1);
        std::ranges::copy(data.subspan(1), block.block + 1);
        error = node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_WRITE, data[0],
                             I2C_SMBUS_I2C_BLOCK_DATA, &block);
        operation = "smbus write i2c block, command " + HexDigits(data[0], 2) + ": " +
                    HexBytes(data.subspan(1));
    } else {
        error = EOPNOTSUPP;
        operation = "smbus write of " + std::to_string(data.size()) + " bytes";
    }
    Trace(address, operation, error);
    return error;
}

int I2cDevTransport::ReadBytes(int address, std::span<std::uint8_t> data) {
    const auto count = static_cast<std::uint8_t>(data.size());
    int error = 0;
    std::string operation;
    std::uint8_t shown = count;  // the bytes that came off the bus
    if (dialect_ == I2cDialect::Plain) {
        i2c_msg message{static_cast<__u16>(address), I2C_M_RD, count, data.data()};
        error = node_->Transfer({&message, 1});
        operation = "i2c read " + std::to_string(count);
    } else if (count == ProbeReadCount) {
        // A probe only asks whether the device answers: one byte tells as much.
        i2c_smbus_data byte{};
        error = node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE,
                             &byte);
        data[0] = byte.byte;
        shown = 1;
        operation = "smbus receive byte";
    } else if (const auto pointer = registerPointer_.find(address);
               pointer != registerPointer_.end() && count <= I2C_SMBUS_BLOCK_MAX) {
        i2c_smbus_data block{};
        block.block[0] = count;
        error = node_->Smbus(static_cast<std::uint16_t>(address), I2C_SMBUS_READ, pointer->second,
                             I2C_SMBUS_I2C_BLOCK_DATA, &block);
        // A short block is a failed read, never data.
        error = error == 0 && block.block[0] != count ? EIO : error;
        std::copy_n(block.block + 1, count, data.begin());
        operation = "smbus read i2c block, command " + HexDigits(pointer->second, 2) + ", length " +
                    std::to_string(count);
    } else {
        error = EOPNOTSUPP;
        operation = "smbus read of " + std::to_string(count) + " bytes without a register";
    }
    if (error == 0) {
        operation += ": " + HexBytes(std::span<const std::uint8_t>(data.data(), shown));
    }
    Trace(address, operation, error);
    return error;
}

void I2cDevTransport::Trace(int address, const std::string& operation, int error) {
    if (!trace_) {
        return;
    }
    std::string line = path_ + " " + HexDigits(static_cast<unsigned>(address), 2) + " " + operation;
    if (error != 0) {
        const char* name = strerrorname_np(error);
        line += std::string(" failed: ") + (name ? name : std::to_string(error)) + " (" +
                std::strerror(error) + ")";
    }
    trace_(line);
}

// The one bus at a path: there while its node is, opened with the problem told when it will not.
class I2cDevPort final : public TransportPort {
public:
    I2cDevPort(std::unique_ptr<I2cDevSystem> system, std::string path,
               std::function<void(const std::string&)> reportOpenProblem,
               std::function<void(const std::string&)> trace)
        : system_(std::move(system)),
          path_(std::move(path)),
          reportOpenProblem_(std::move(reportOpenProblem)),
          trace_(std::move(trace)) {}

    OpenedTransport Open() override {
        std::string problem;
        auto bus = OpenI2cBus(*system_, path_, problem);
        if (!bus.node) {
            if (reportOpenProblem_) {
                reportOpenProblem_(problem);
            }
            return {};
        }
        return {std::make_unique<I2cDevTransport>(*system_, path_, std::move(bus), trace_),
                BusReportForm};
    }

    std::uint32_t Count() override { return system_->Stat(path_) ? 1 : 0; }

private:
    std::unique_ptr<I2cDevSystem> system_;
    std::string path_;
    std::function<void(const std::string&)> reportOpenProblem_;
    std::function<void(const std::string&)> trace_;
};

}  // namespace

std::unique_ptr<Adapter> MakeI2cDevAdapter(
    std::unique_ptr<I2cDevSystem> system, std::string path,
    std::function<void(const std::string&)> reportOpenProblem,
    std::function<void(const std::string&)> trace) {
    return std::make_unique<ReportEngine>(std::make_unique<I2cDevPort>(
        std::move(system), std::move(path), std::move(reportOpenProblem), std::move(trace)));
}

}  // namespace tmv14

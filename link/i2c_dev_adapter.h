#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/adapter.h"
#include "link/handle_table.h"
#include "link/products.h"

namespace tmv14 {

// What stat() tells of a bus node.
struct I2cNodeInfo {
    std::uint64_t fileSystem = 0;
    std::uint64_t inode = 0;
    std::uint32_t group = 0;
    bool characterDevice = false;
    // A node removed and made again (a USB-I2C bridge plugged out and in) gets a new inode;
    // its owner and mode may change while it stays (udev sets them after the kernel).
    bool SameNode(const I2cNodeInfo& other) const {
        return fileSystem == other.fileSystem && inode == other.inode;
    }
};

// An opened bus node (/dev/i2c-N); destroying it closes the node.
class I2cBusNode {
public:
    virtual ~I2cBusNode() = default;
    // ioctl I2C_RDWR with `messages`, one STOP at the end. Returns 0 when every message was
    // transferred, else the errno value (ENXIO or EREMOTEIO for a NACK, ETIMEDOUT, EIO, ...).
    virtual int Transfer(std::span<i2c_msg> messages) = 0;
    // ioctl I2C_SMBUS at `address` (after I2C_SLAVE): one SMBus transfer, `readWrite` being
    // I2C_SMBUS_READ or I2C_SMBUS_WRITE and `size` I2C_SMBUS_BYTE, I2C_SMBUS_I2C_BLOCK_DATA, ...
    // Returns 0 or the errno value.
    virtual int Smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
                      std::uint32_t size, i2c_smbus_data* data) = 0;
    // ioctl I2C_FUNCS: the I2C_FUNC_* bits of what the bus adapter can do; nullopt when the
    // node does not answer it, which an I2C bus node always does.
    virtual std::optional<unsigned long> Functionality() = 0;
    // ioctl I2C_TIMEOUT: the bus adapter's transfer time-out in units of 10 ms. 0 or errno.
    virtual int SetTimeout(unsigned long tenMilliseconds) = 0;
    // fstat() of the opened node: the node this is, whatever lies at its path by now.
    virtual I2cNodeInfo Identity() = 0;
};

// The few system calls the driver makes, so that tests can put a bus model behind them.
class I2cDevSystem {
public:
    virtual ~I2cDevSystem() = default;
    // stat() of `path`; nullopt when nothing is there.
    virtual std::optional<I2cNodeInfo> Stat(const std::string& path) = 0;
    // open() of `path` for reading and writing; nullptr with the errno value in `error`.
    virtual std::unique_ptr<I2cBusNode> Open(const std::string& path, int& error) = 0;
    // Name of the group with id `group`; empty when there is none.
    virtual std::string GroupName(std::uint32_t group) = 0;
};

// The Linux i2c-dev system calls.
std::unique_ptr<I2cDevSystem> MakeLinuxI2cDevSystem();

// How a bus carries the gateway's transfers: as plain I2C messages, or, on a bus that offers
// only SMBus, as the SMBus transfers that put the same bytes on the wire (a read of the
// register block then starts with a repeated start instead of a stop).
enum class I2cDialect { Plain, Smbus };

// What the gateway's transfers need of an SMBus-only bus.
inline constexpr unsigned long SmbusFunctionsNeeded =
    I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_READ_I2C_BLOCK |
    I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;

// An opened bus node and the dialect it is spoken in.
struct OpenedI2cBus {
    std::unique_ptr<I2cBusNode> node;
    I2cDialect dialect = I2cDialect::Plain;
};

// Opens the bus node at `path`. Returns it, or an empty node and in `problem` one line for the
// user saying why: no such node, not an I2C bus node, no permission (with the group to join),
// or a bus that offers neither plain I2C nor the SMBus transfers the gateway needs.
OpenedI2cBus OpenI2cBus(I2cDevSystem& system, const std::string& path, std::string& problem);

// One I2C bus as the system lists it.
struct I2cBusEntry {
    std::string node;  // "/dev/i2c-1"
    std::string name;  // the bus adapter's name from sysfs
};

// The I2C buses under `classDirectory` (the i2c-dev class in sysfs), in bus number order.
// Empty when the directory is missing.
std::vector<I2cBusEntry> ListI2cBuses(
    const std::filesystem::path& classDirectory = "/sys/class/i2c-dev");

// The gateway on a Linux I2C bus (/dev/i2c-N). It stands for one bus and turns each adapter
// report into one I2C_RDWR transfer, answering with the replies the USB adapter gives.
class I2cDevAdapter final : public Adapter {
public:
    // The product it reports: 8-byte reports, no I2C switch, probes that only read.
    static constexpr std::uint32_t ReportedProductId = ProductId::SmallC4;

    // `reportOpenProblem`, when set, hears why an OpenAdapter found no usable bus; `trace`,
    // when set, hears one line per transfer on the bus with its errno.
    I2cDevAdapter(std::unique_ptr<I2cDevSystem> system, std::string path,
                  std::function<void(const std::string&)> reportOpenProblem = {},
                  std::function<void(const std::string&)> trace = {});
    ~I2cDevAdapter() override;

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

private:
    struct OpenedBus;

    // Carries one report out on the bus. Returns the reply (empty for none), or nullopt when
    // the bus node has gone.
    std::optional<std::vector<std::uint8_t>> Execute(OpenedBus& bus, const std::uint8_t* report);
    std::optional<std::vector<std::uint8_t>> ExecuteWrite(OpenedBus& bus,
                                                          const std::uint8_t* report);
    std::optional<std::vector<std::uint8_t>> ExecuteRead(OpenedBus& bus,
                                                         const std::uint8_t* report);
    // The bus's answer to one transfer: 0 or the errno value, traced when asked for.
    int WriteBytes(OpenedBus& bus, int address, std::span<const std::uint8_t> data);
    int ReadBytes(OpenedBus& bus, int address, std::uint8_t count, std::uint8_t* data);
    void Trace(int address, const std::string& operation, int error);
    bool NodeGone(const OpenedBus& bus);

    std::unique_ptr<I2cDevSystem> system_;
    std::string path_;
    std::function<void(const std::string&)> reportOpenProblem_;
    std::function<void(const std::string&)> trace_;
    HandleTable<OpenedBus> opened_;
};

}  // namespace tmv14

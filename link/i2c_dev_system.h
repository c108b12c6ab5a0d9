#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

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

// ioctl() on an opened bus node: -1 with errno set when it fails. The kernel takes every
// argument as an unsigned long, a pointer included.
using IoctlCall = std::function<int(int fd, unsigned long request, unsigned long argument)>;

// The Linux i2c-dev system calls; `ioctl`, when set, stands in for the system's on every node
// opened.
std::unique_ptr<I2cDevSystem> MakeLinuxI2cDevSystem(IoctlCall ioctl = {});

}  // namespace tmv14

#pragma once

#include <linux/i2c.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/i2c_dev_system.h"

namespace tmv14 {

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

}  // namespace tmv14

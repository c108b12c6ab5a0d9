#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "link/adapter.h"
#include "link/i2c_dev_system.h"
#include "link/products.h"

namespace tmv14 {

// The report forms a bus driver speaks: 8-byte reports, no I2C switch, probes that only read.
// A bus has no product id, but the program picks report size and forms by one, so it is this.
inline constexpr std::uint32_t BusReportForm = ProductId::SmallC4;

// The gateway on the Linux I2C bus at `path` (/dev/i2c-N) as an adapter: the report engine over
// the bus node, each transfer one I2C_RDWR message or, on a bus that offers only SMBus, the SMBus
// transfers that put the same bytes on the wire. `reportOpenProblem`, when set, hears why an
// OpenAdapter found no usable bus; `trace`, when set, hears one line per transfer with its errno.
std::unique_ptr<Adapter> MakeI2cDevAdapter(
    std::unique_ptr<I2cDevSystem> system, std::string path,
    std::function<void(const std::string&)> reportOpenProblem = {},
    std::function<void(const std::string&)> trace = {});

}  // namespace tmv14

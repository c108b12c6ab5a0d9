#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "link/driver.h"
#include "link/hid_adapter.h"

namespace tmv14 {

// MakeUsbDriver with `backend` standing in for hidapi, so a test can attach USB adapters.
Driver MakeUsbDriver(std::optional<std::uint16_t> vendorId, std::ostream* trace,
                     std::unique_ptr<HidBackend> backend);

}  // namespace tmv14

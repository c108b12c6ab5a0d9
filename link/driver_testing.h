#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "link/driver.h"
#include "link/hid_adapter.h"

namespace tmv14 {

// MakeDriver with `usbBackend` standing in for hidapi, so a test can attach USB adapters.
Driver MakeDriver(const DriverRequest& request, std::ostream* trace,
                  std::function<void(const std::string&)> busProblem,
                  std::unique_ptr<HidBackend> usbBackend);

}  // namespace tmv14

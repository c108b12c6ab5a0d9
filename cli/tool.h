#pragma once

#include <optional>
#include <string>

#include "link/driver.h"

namespace tmv14::cli {

// Runs tmv14ctl with the process's arguments and returns its exit status.
int RunTool(int argc, char** argv);

// The driver tmv14ctl asks for: the simulator with `simulation`, the bus node `busPath` when
// not empty, else the USB adapter of the vendor this build is configured for.
DriverRequest ToolDriverRequest(std::optional<SimSetup> simulation, const std::string& busPath);

}  // namespace tmv14::cli

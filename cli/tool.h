#pragma once

#include "link/connection_options.h"
#include "link/driver.h"

namespace tmv14::cli {

// Runs tmv14ctl with the process's arguments and returns its exit status.
int RunTool(int argc, char** argv);

// The driver tmv14ctl asks for: what `connection` names, the USB adapter of the vendor this build
// is configured for when it names nothing.
DriverRequest ToolDriverRequest(const ConnectionChoice& connection);

}  // namespace tmv14::cli

#pragma once

#include "cli/context.h"

namespace tmv14::cli {

// Prints the attached adapters; on --bus, the I2C buses.
ExitCode ListAdapters(Context& context);

}  // namespace tmv14::cli

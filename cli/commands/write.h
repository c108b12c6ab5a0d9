#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "cli/context.h"

namespace tmv14::cli {

struct WriteRequest {
    // The settings of a .cfg, or else of settings forms; without a Function 2 form, Function 2
    // keeps what the gateway holds.
    std::optional<std::filesystem::path> file;
    std::optional<std::string> function1Form;
    std::optional<std::string> function2Form;
    bool dryRun = false;
    bool strict = false;  // a .cfg value outside its list refuses the file instead of a warning
};

// Reads the gateway, prints the difference to the wanted settings, then writes and verifies
// them. A dry run prints the reports of the write instead of sending them.
ExitCode WriteGateway(Context& context, const WriteRequest& request);

}  // namespace tmv14::cli

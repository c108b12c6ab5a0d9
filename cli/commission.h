#pragma once

#include <filesystem>
#include <optional>

#include "cli/context.h"

namespace tmv14::cli {

// The bench loop: for each adapter that appears, connect, write the file's settings, verify,
// print one line, and wait for the adapter to go; each adapter is closed before the next.
// Ends after `count` adapters, or when the context's stop flag is set, with a summary by outcome.
// Says once on `err` when it waits for an adapter. `strict` as for WriteRequest.
ExitCode Commission(Context& context, const std::filesystem::path& file, std::optional<int> count,
                    bool strict = false);

}  // namespace tmv14::cli

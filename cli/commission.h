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

// The bench loop over a plan (see LoadPlan): each row's gateway announced, awaited, written and
// verified in the plan's order. A failed gateway stays on its row until the user, asked through
// `context.ask`, tries again or skips it; with nobody to ask the run ends with the failure's
// code. With `record`, each gateway's row is on the disk before its line is printed, and a run
// goes on at the first row the record does not have as verified.
ExitCode CommissionPlan(Context& context, const std::filesystem::path& plan,
                        const std::optional<std::filesystem::path>& record);

}  // namespace tmv14::cli

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/i2c_address.h"
#include "model/register_codec.h"

namespace tmv14::cli {

// One gateway of a plan, in the order the integrator walks.
struct PlanRow {
    int line = 0;                       // where the row starts in the plan file
    std::string label;                  // "1.04 Office west"
    std::string configName;             // the .cfg as the plan names it
    RegisterBlock block;                // what the .cfg writes
    std::optional<I2cAddress> address;  // where on the bus the gateway answers, when named
};

// A plan file: a CSV whose header names the columns label, config and (optionally) address,
// in English or German; other columns are the integrator's notes and left alone.
struct Plan {
    std::filesystem::path path;
    char separator = ',';  // the record is written with the plan's own
    std::vector<PlanRow> rows;
};

// The plan in `path` with every row's .cfg (relative to the plan's folder) loaded. A plan with
// any fault (a malformed line, a missing column, a duplicate or empty label, a .cfg that cannot
// be read or holds a value outside its lists, an address outside 0x08-0x77) is refused whole:
// nothing, and each fault with its line in `problems`.
std::optional<Plan> LoadPlan(const std::filesystem::path& path, std::vector<std::string>& problems);

}  // namespace tmv14::cli

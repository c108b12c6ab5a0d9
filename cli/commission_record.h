#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/plan.h"

namespace tmv14::cli {

// What one gateway of a plan came to, as the record keeps it.
struct RecordRow {
    std::string label;
    std::string time;       // ISO 8601 with the zone
    std::string adapter;    // the adapter's path, or the bus node
    std::string address;    // "0x10"; empty when no gateway answered
    std::string registers;  // the four bytes meant for the gateway, "04 0C 03 8A"
    std::string settings;   // both functions in words
    std::string outcome;    // "verified", "write-failed", ...

    std::vector<std::string> Fields() const;
    nlohmann::json Json() const;
};

// The record of a plan's run: a CSV file with a header and a row per gateway, appended to and
// flushed to disk row by row, so a row once Append returned survives a crash or a power cut.
class CommissionRecord {
public:
    // Opens the record at `path`, creating it with the plan's separator when it is missing. A
    // last row cut short by a crash was never reported: it is dropped. A file that is no record,
    // or holds a label the plan does not have, is refused: nothing, and why in `error`.
    static std::optional<CommissionRecord> Open(const std::filesystem::path& path, const Plan& plan,
                                                std::string& error);

    CommissionRecord(CommissionRecord&& other) noexcept;
    CommissionRecord& operator=(CommissionRecord&&) = delete;
    ~CommissionRecord();

    // The labels whose gateway the record has as verified.
    const std::set<std::string>& Verified() const { return verified_; }

    // Adds `row` and waits until it is on the disk; false with the system's words in `error`.
    bool Append(const RecordRow& row, std::string& error);

private:
    CommissionRecord(int fd, std::filesystem::path path, char separator);

    int fd_;
    std::filesystem::path path_;
    char separator_;
    std::set<std::string> verified_;
};

}  // namespace tmv14::cli

#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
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
    // last row without its line end gets it when it is whole; one cut short by a crash was never
    // reported and is dropped (see Dropped). A file that is no record, or holds a label the plan
    // does not have, is refused and left as it is: nothing, and why in `error`.
    static std::optional<CommissionRecord> Open(const std::filesystem::path& path, const Plan& plan,
                                                std::string& error);

    CommissionRecord(CommissionRecord&& other) noexcept;
    CommissionRecord& operator=(CommissionRecord&&) = delete;
    ~CommissionRecord();

    // The labels whose gateway the record has as verified, each with the register bytes it got.
    const std::map<std::string, std::string>& Verified() const { return verified_; }

    // The last line, cut short, that Open dropped; empty when there was none.
    const std::string& Dropped() const { return dropped_; }

    // Adds `row` and waits until it is on the disk; false with the system's words in `error`.
    bool Append(const RecordRow& row, std::string& error);

private:
    CommissionRecord(int fd, std::filesystem::path path, char separator);
    bool Take(const std::string& text, const Plan& plan, std::string& error);
    bool Start(std::string& error);

    int fd_;
    std::filesystem::path path_;
    char separator_;
    std::map<std::string, std::string> verified_;
    std::string dropped_;
};

}  // namespace tmv14::cli

/*
 * Answers questions about exit codes from one table that pairs each code with its short outcome
 * name and its help text. Lookups by code go through RowOf, lookups by name scan the names, and
 * the help table walks the rows in order. A code added to ExitCode therefore needs a row here, or
 * it is called "unknown" and gets no meaning.
 */
#include "cli/exit_codes.h"

#include <cstdio>

namespace tmv14::cli {
namespace {

// The views point at string literals, so they stay valid for the whole run and can be returned as
// they are.
struct ExitCodeRow {
    ExitCode code;
    std::string_view outcome;
    std::string_view meaning;
};

// In the order --help lists them.
constexpr ExitCodeRow ExitCodeRows[] = {
    {ExitCode::Success, "verified", "success (verify: the gateway holds the file's settings)"},
    {ExitCode::Mismatch, "mismatch",
     "mismatch: the gateway holds other settings (verify, or a write's read-back)"},
    {ExitCode::Usage, "usage",
     "usage: bad command line or settings form, or a shared-bus write not agreed to"},
    {ExitCode::NoAdapter, "no-adapter", "no adapter found"},
    {ExitCode::SeveralAdapters, "several-adapters", "several adapters attached; attach only one"},
    {ExitCode::NoGateway, "no-gateway", "no gateway answered on the I2C bus"},
    {ExitCode::ReadFailed, "read-failed", "reading the gateway's registers failed"},
    {ExitCode::WriteFailed, "write-failed", "the register write was not sent in full"},
    {ExitCode::ReadBackFailed, "read-back-failed", "the read-back after the write did not arrive"},
    {ExitCode::FileError, "file-error",
     "file error: a configuration file, plan or record missing, unreadable, unwritable or refused"},
    {ExitCode::SomeGatewaysFailed, "some-failed", "commission: at least one gateway failed"},
    {ExitCode::AdapterLost, "adapter-lost", "the adapter was unplugged during a transfer"},
    {ExitCode::OutputFailed, "output-failed",
     "the output could not be written (standard output full or closed)"},
    {ExitCode::Interrupted, "interrupted",
     "interrupted by Ctrl-C or SIGTERM before anything was written, or before a plan was "
     "finished"},
};

// Null for a value without a row; both callers check for it before using the row.
const ExitCodeRow* RowOf(ExitCode code) {
    for (const ExitCodeRow& row : ExitCodeRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

std::string_view OutcomeName(ExitCode code) {
    const ExitCodeRow* row = RowOf(code);
    return row ? row->outcome : "unknown";
}

// "unknown" is in no row, so the fallback of OutcomeName is not accepted as a name.
bool IsOutcomeName(std::string_view name) {
    for (const ExitCodeRow& row : ExitCodeRows) {
        if (row.outcome == name) {
            return true;
        }
    }
    return false;
}

std::string_view ExitCodeMeaning(ExitCode code) {
    const ExitCodeRow* row = RowOf(code);
    return row ? row->meaning : std::string_view{};
}

std::string ExitCodeTable() {
    std::string table = "Exit codes:\n";
    for (const ExitCodeRow& row : ExitCodeRows) {
        char number[8];
        // Left-aligned in three places so the meanings line up: 0 is padded with two blanks and
        // 130 fills the width.
        std::snprintf(number, sizeof number, "%-3d", static_cast<int>(row.code));
        table += "  " + std::string(number) + " " + std::string(row.meaning) + '\n';
    }
    return table;
}

}  // namespace tmv14::cli

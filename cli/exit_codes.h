#pragma once

#include <string>
#include <string_view>

namespace tmv14::cli {

// tmv14ctl's exit status: one value per outcome, so scripts can branch on it.
enum class ExitCode : int {
    Success = 0,
    Mismatch = 1,  // the gateway holds other settings than wanted (verify, write read-back)
    Usage = 2,
    NoAdapter = 3,
    SeveralAdapters = 4,
    NoGateway = 5,
    ReadFailed = 6,
    WriteFailed = 7,
    ReadBackFailed = 8,
    FileError = 9,
    SomeGatewaysFailed = 10,  // commission: at least one gateway did not end verified
    AdapterLost = 11,         // the adapter was pulled out during a transfer
    OutputFailed = 12,        // standard output could not be written: the result is lost
    Interrupted = 130,        // Ctrl-C or SIGTERM before anything was written
};

// Why a command ended without its result: the exit code and the message that says it.
struct Failure {
    ExitCode code;
    std::string message;
};

// Short name of an outcome, as --json and the commissioning lines print it.
std::string_view OutcomeName(ExitCode code);

// Whether `name` is what OutcomeName gives for some code.
bool IsOutcomeName(std::string_view name);

// What `code` means, as --help lists it; also the message of a failure with nothing to add.
std::string_view ExitCodeMeaning(ExitCode code);

// The table of exit codes for --help and the manual page.
std::string ExitCodeTable();

}  // namespace tmv14::cli

#include "cli/exit_codes.h"

namespace tmv14::cli {

std::string_view OutcomeName(ExitCode code) {
    switch (code) {
        case ExitCode::Success:
            return "verified";
        case ExitCode::Mismatch:
            return "mismatch";
        case ExitCode::Usage:
            return "usage";
        case ExitCode::NoAdapter:
            return "no-adapter";
        case ExitCode::SeveralAdapters:
            return "several-adapters";
        case ExitCode::NoGateway:
            return "no-gateway";
        case ExitCode::ReadFailed:
            return "read-failed";
        case ExitCode::WriteFailed:
            return "write-failed";
        case ExitCode::ReadBackFailed:
            return "read-back-failed";
        case ExitCode::FileError:
            return "file-error";
        case ExitCode::SomeGatewaysFailed:
            return "some-failed";
        case ExitCode::AdapterLost:
            return "adapter-lost";
        case ExitCode::Interrupted:
            return "interrupted";
        case ExitCode::OutputFailed:
            return "output-failed";
    }
    return "unknown";
}

std::string_view ExitCodeTable() {
    return "Exit codes:\n"
           "  0   success (verify: the gateway holds the file's settings)\n"
           "  1   mismatch: the gateway holds other settings (verify, or a write's read-back)\n"
           "  2   usage: bad command line or settings form, or a shared-bus write not agreed to\n"
           "  3   no adapter found\n"
           "  4   several adapters attached; attach only one\n"
           "  5   no gateway answered on the I2C bus\n"
           "  6   reading the gateway's registers failed\n"
           "  7   the register write was not sent in full\n"
           "  8   the read-back after the write did not arrive\n"
           "  9   file error: missing, unreadable or unwritable configuration file\n"
           "  10  commission: at least one gateway failed\n"
           "  11  the adapter was unplugged during a transfer\n"
           "  12  the output could not be written (standard output full or closed)\n"
           "  130 interrupted by Ctrl-C or SIGTERM before anything was written\n";
}

}  // namespace tmv14::cli

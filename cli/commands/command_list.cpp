/*
 * Gathers the command objects into the one table that Commands() hands out.
 */
#include "cli/commands/command.h"

namespace tmv14::cli {

// Each defined in its own file beside this one.
extern const Command ListCommand;
extern const Command ScanCommand;
extern const Command ReadCommand;
extern const Command WriteCommand;
extern const Command VerifyCommand;
extern const Command DecodeCommand;
extern const Command EncodeCommand;
extern const Command CommissionCommand;

std::span<const Command* const> Commands() {
    // Static because the returned span only points at the array. A new command needs both a
    // declaration above and an entry here.
    static const Command* const all[] = {
        &ListCommand,   &ScanCommand,   &ReadCommand,   &WriteCommand,
        &VerifyCommand, &DecodeCommand, &EncodeCommand, &CommissionCommand,
    };
    return all;
}

}  // namespace tmv14::cli

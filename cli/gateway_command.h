#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "cli/adapter_session.h"
#include "cli/context.h"

namespace tmv14::cli {

// How a command that works on the gateway starts: opens the adapter and finds the gateway as the
// dialog connects, notes its address in `document`, then returns what `command` returns. A failed
// connection ends the command through Finish instead. The adapter is closed on return.
ExitCode RunConnected(Context& context, nlohmann::json& document,
                      const std::function<ExitCode(const AdapterSession&)>& command);

// As RunConnected, with the gateway's register block read first and handed to `command` as
// `held`; a block that cannot be read ends the command through Finish instead.
ExitCode RunOnHeldBlock(
    Context& context, nlohmann::json& document,
    const std::function<ExitCode(const AdapterSession&, const RegisterBlock& held)>& command);

}  // namespace tmv14::cli

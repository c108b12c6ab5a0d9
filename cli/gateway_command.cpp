/*
 * Wraps a command in the steps it needs before it can work on a gateway: open a session, report a
 * failed connection, note the gateway and, for RunOnHeldBlock, read its registers. RunOnHeldBlock
 * runs inside RunConnected, so both share one connection path. The command's exit code is passed
 * through.
 */
#include "cli/gateway_command.h"

#include "cli/command_output.h"

namespace tmv14::cli {
namespace {

// Why the register block of the gateway behind `session` could not be read.
Failure ReadFailure(Context& context, const AdapterSession& session) {
    // Asked first, because a lost adapter makes the read fail too and is the more exact reason.
    if (context.adapter.AdapterGone(session.Handle())) {
        return AdapterLostFailure();
    }
    // A stop signal cuts a wait for a reply short.
    if (StopAsked(context)) {
        return InterruptedFailure();
    }
    return {ExitCode::ReadFailed, "the gateway's registers could not be read"};
}

}  // namespace

ExitCode RunConnected(Context& context, nlohmann::json& document,
                      const std::function<ExitCode(const AdapterSession&)>& command) {
    // The session is a local, so it lasts until `command` has returned; the reference must not be
    // kept beyond that.
    const AdapterSession session(context);
    if (const auto failure =
            ConnectFailure(session.Result().outcome, context.scanRange, StopAsked(context))) {
        return Finish(context, document, *failure);
    }
    AddGateway(document, session.Gateway());
    return command(session);
}

ExitCode RunOnHeldBlock(
    Context& context, nlohmann::json& document,
    const std::function<ExitCode(const AdapterSession&, const RegisterBlock& held)>& command) {
    return RunConnected(context, document, [&](const AdapterSession& session) {
        const auto held = ReadRegisterBlock(context.adapter, session.Handle(), session.Gateway());
        if (!held) {
            return Finish(context, document, ReadFailure(context, session));
        }
        return command(session, *held);
    });
}

}  // namespace tmv14::cli

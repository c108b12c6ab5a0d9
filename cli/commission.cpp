/*
 * Writes the same settings to one gateway after another. Commission loads the file and refuses an
 * impossible count before any adapter is opened, then RunBench lets Bench wait for an adapter and
 * do one turn on it. Each turn with an outcome is counted in the Tally and printed at once, and
 * the adapter is closed before the loop goes round. PrintSummary turns the tally into the exit
 * code.
 */
#include "cli/commission.h"

#include <nlohmann/json.hpp>
#include <string>

#include "cli/adapter_session.h"
#include "cli/bench.h"
#include "cli/command_output.h"
#include "cli/config_input.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

// One line per gateway, stamped with the local time; no address when none answered.
void PrintGatewayLine(Context& context, std::optional<I2cAddress> gateway, ExitCode outcome) {
    const std::string time = LocalTime();
    if (context.json) {
        json line = {{"time", time},
                     {"address", nullptr},
                     {"outcome", OutcomeName(outcome)},
                     {"exitCode", static_cast<int>(outcome)}};
        if (gateway) {
            line["address"] = gateway->Value();
        }
        // The line is flushed at once, so that whoever reads the output sees each gateway while
        // the run goes on.
        context.out << line.dump() << std::endl;
    } else {
        context.out << time << "  " << (gateway ? AddressText(*gateway) : std::string("-   "))
                    << "  " << OutcomeName(outcome) << std::endl;
    }
}

// The count of each outcome; the exit code says whether any failed, or that a stop came before
// the first gateway.
ExitCode PrintSummary(Context& context, const Tally& tally) {
    ExitCode code = tally.AnyFailed() ? ExitCode::SomeGatewaysFailed : ExitCode::Success;
    // Ctrl-C is the usual end of a run without a count, so a stop only turns into Interrupted when
    // no gateway was counted. After three verified gateways, the same stop gives Success.
    if (tally.Done() == 0 && StopAsked(context)) {
        code = ExitCode::Interrupted;
    }
    if (context.json) {
        json summary;
        tally.AddTo(summary);
        summary["exitCode"] = static_cast<int>(code);
        context.out << summary.dump() << std::endl;
        return code;
    }
    context.out << tally.Line() << '\n';
    if (code == ExitCode::Interrupted) {
        context.err << "tmv14ctl: " << InterruptedFailure().message << '\n';
    }
    return code;
}

// Commissions one gateway after another with `block`, as Commission says.
ExitCode RunBench(Context& context, const RegisterBlock& block, std::optional<int> count) {
    if (!context.json) {
        context.out << "writing " << HexBytes(block) << " to each gateway; Ctrl-C ends\n";
    }
    Bench bench(context);
    Tally tally;
    const auto moreWanted = [&] { return !count || tally.Done() < *count; };
    // The order matters: AwaitAdapter may wait, so the stop flag and the count are tested first.
    // Without a count there is no limit, and a count of 0 goes straight to the summary.
    while (!StopAsked(context) && moreWanted() && bench.AwaitAdapter()) {
        const BenchTurn turn = bench.Take(block);
        const ConnectResult& connected = turn.connected;
        // Each way out of a turn closes the handle itself, since the close further down is skipped
        // by the break and the return.
        if (turn.stopped) {
            context.adapter.CloseAdapter(connected.handle);
            break;
        }
        if (!turn.outcome) {
            context.adapter.CloseAdapter(connected.handle);
            json document;
            return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
        }
        tally.Count(*turn.outcome);
        PrintGatewayLine(context, connected.gateway, *turn.outcome);
        // After the last wanted gateway there is no wait for its removal. With a count of 2, the
        // second turn makes Done() 2, `moreWanted` is false, and the loop ends without calling
        // AwaitNext.
        const bool goOn = !moreWanted() || bench.AwaitNext(connected);
        context.adapter.CloseAdapter(connected.handle);
        if (!goOn) {
            break;
        }
    }
    return PrintSummary(context, tally);
}

}  // namespace

ExitCode Commission(Context& context, const std::filesystem::path& file, std::optional<int> count,
                    bool strict) {
    json document;
    std::string error;
    const auto wanted = LoadConfigForWrite(context, file, strict, error);
    if (!wanted) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    if (context.adaptersFixed && count && *count > 1) {
        return Finish(context, document, ExitCode::Usage,
                      "--count " + std::to_string(*count) +
                          ": the simulated adapter is never swapped, so no second gateway comes; "
                          "--simulate=bench=LIST simulates a bench of adapters");
    }
    return RunBench(context, EncodeRegisterBlock(*wanted), count);
}

}  // namespace tmv14::cli

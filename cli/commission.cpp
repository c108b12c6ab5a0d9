#include "cli/commission.h"

#include <chrono>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/adapter_session.h"
#include "cli/command_output.h"
#include "cli/config_input.h"
#include "cli/words.h"

namespace tmv14::cli {
namespace {

using nlohmann::json;

std::string LocalTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

// One line per gateway, stamped with the local time; no address when none answered.
void PrintGatewayLine(Context& context, std::uint8_t addressByte, ExitCode outcome) {
    const std::string time = LocalTime();
    if (context.json) {
        json line = {{"time", time},
                     {"address", nullptr},
                     {"outcome", OutcomeName(outcome)},
                     {"exitCode", static_cast<int>(outcome)}};
        if (addressByte) {
            line["address"] = addressByte >> 1;
        }
        context.out << line.dump() << std::endl;
    } else {
        context.out << time << "  "
                    << (addressByte ? AddressText(addressByte >> 1) : std::string("-   ")) << "  "
                    << OutcomeName(outcome) << std::endl;
    }
}

// The count of each outcome after `done` gateways; the exit code says whether any failed, or
// that a stop came before the first gateway.
ExitCode PrintSummary(Context& context, int done, const std::map<std::string_view, int>& outcomes) {
    const auto verified = outcomes.find(OutcomeName(ExitCode::Success));
    const int failed = done - (verified != outcomes.end() ? verified->second : 0);
    ExitCode code = failed > 0 ? ExitCode::SomeGatewaysFailed : ExitCode::Success;
    if (done == 0 && StopAsked(context)) {
        code = ExitCode::Interrupted;
    }
    if (context.json) {
        json summary = {
            {"summary", json::object()}, {"total", done}, {"exitCode", static_cast<int>(code)}};
        for (const auto& [name, number] : outcomes) {
            summary["summary"][std::string(name)] = number;
        }
        context.out << summary.dump() << std::endl;
    } else {
        context.out << done << (done == 1 ? " gateway" : " gateways");
        const char* separator = ": ";
        for (const auto& [name, number] : outcomes) {
            context.out << separator << number << ' ' << name;
            separator = ", ";
        }
        context.out << '\n';
        if (code == ExitCode::Interrupted) {
            context.err << "tmv14ctl: " << InterruptedFailure().message << '\n';
        }
    }
    return code;
}

}  // namespace

ExitCode Commission(Context& context, const std::filesystem::path& file, std::optional<int> count,
                    bool strict) {
    std::string error;
    std::vector<std::string> outside;
    const auto wanted = LoadConfigFile(file, error, &outside);
    json document;
    if (!wanted) {
        return Finish(context, document, ExitCode::FileError, error);
    }
    if (const auto refused = TellOutside(context, file, outside, strict)) {
        return Finish(context, document, ExitCode::FileError, *refused);
    }
    if (context.adaptersFixed && count && *count > 1) {
        return Finish(context, document, ExitCode::Usage,
                      "--count " + std::to_string(*count) +
                          ": the simulated adapter is never swapped, so no second gateway comes; "
                          "--simulate=bench=LIST simulates a bench of adapters");
    }
    const RegisterBlock block = EncodeRegisterBlock(*wanted);
    Adapter& adapter = context.adapter;
    std::map<std::string_view, int> outcomes;
    int done = 0;
    if (!context.json) {
        context.out << "writing " << HexBytes(block) << " to each gateway; Ctrl-C ends\n";
    }
    bool toldWaiting = false;
    std::uint8_t confirmed = 0;  // the address byte the user agreed to write to
    const auto waitForAdapters = [&] {
        if (!toldWaiting) {
            context.err << "tmv14ctl: waiting for the next adapter: pull out the one in use and "
                           "plug in the next (Ctrl-C ends)\n";
            toldWaiting = true;
        }
        context.waitForDeviceChange();
    };
    while (!StopAsked(context) && (!count || done < *count)) {
        while (!StopAsked(context) && adapter.CountAdapters() == 0) {
            waitForAdapters();
        }
        if (StopAsked(context)) {
            break;
        }
        const ConnectResult connected =
            ConnectGateway(adapter, UntilStopped(context.stop), context.scanRange);
        if (StopAsked(context) && connected.outcome == ConnectOutcome::NoGateway) {
            adapter.CloseAdapter(connected.handle);  // cut short: this gateway was not done
            break;
        }
        ExitCode outcome = ExitCode::Success;
        if (const auto failure = ConnectFailure(connected.outcome, context.scanRange, false)) {
            outcome = failure->code;
        } else if (context.confirmWrite && connected.gatewayAddress != confirmed) {
            // Asked again only when another device answers first.
            if (!context.confirmWrite(connected.gatewayAddress >> 1)) {
                adapter.CloseAdapter(connected.handle);
                return Finish(context, document, ExitCode::Usage, std::string(NotConfirmed));
            }
            confirmed = connected.gatewayAddress;
        }
        if (outcome == ExitCode::Success) {
            outcome = WriteFailure(
                          WriteWholly(adapter, connected.handle, connected.gatewayAddress, block))
                          .code;
        }
        ++done;
        ++outcomes[OutcomeName(outcome)];
        PrintGatewayLine(context, connected.gatewayAddress, outcome);
        // The next gateway comes on the next adapter, once this one is pulled out. An adapter
        // that could not be opened is gone once none is attached.
        const auto gone = [&] {
            return connected.handle ? adapter.AdapterGone(connected.handle)
                                    : adapter.CountAdapters() == 0;
        };
        const bool more = !count || done < *count;
        while (more && !StopAsked(context) && !gone()) {
            waitForAdapters();
        }
        adapter.CloseAdapter(connected.handle);
    }

    return PrintSummary(context, done, outcomes);
}

}  // namespace tmv14::cli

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
#include "model/language.h"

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

enum class WaitingFor { Adapter, Gateway };

// Waits for the next adapter or gateway, and says once for each what the technician does.
class Waiting {
public:
    explicit Waiting(Context& context) : context_(context) {}

    void For(WaitingFor what) {
        bool& told = what == WaitingFor::Adapter ? toldAdapter_ : toldGateway_;
        if (!told) {
            context_.err << WaitingLine(what)(context_.language) << '\n';
            told = true;
        }
        context_.waitForDeviceChange();
    }

private:
    static constexpr LanguageTexts WaitingLine(WaitingFor what) {
        if (what == WaitingFor::Gateway) {
            return {
                "tmv14ctl: waiting for the next gateway: disconnect this gateway and connect "
                "the next; Ctrl-C ends",
                "tmv14ctl: warte auf das nächste Gateway: dieses Gateway abklemmen und das "
                "nächste anschließen; Strg+C beendet"};
        }
        return {
            "tmv14ctl: waiting for the next adapter: pull out the one in use and plug in the "
            "next (Ctrl-C ends)",
            "tmv14ctl: warte auf den nächsten Adapter: den benutzten abziehen und den nächsten "
            "einstecken (Strg+C beendet)"};
    }

    Context& context_;
    bool toldAdapter_ = false;
    bool toldGateway_ = false;
};

// On a bus that stays: returns once the gateway at `address` has stopped answering and one
// answers there again, once the bus node has gone, or on Ctrl-C. One probe per wait, at the
// one address: the other devices of a shared bus are left alone.
void AwaitNextGateway(Context& context, Waiting& waiting, AdapterHandle handle, int address,
                      bool answering) {
    while (!StopAsked(context)) {
        waiting.For(WaitingFor::Gateway);
        if (StopAsked(context)) {
            return;
        }
        const GatewayScan probe =
            ScanForGateway(context.adapter, handle, {}, ScanRange{address, address});
        if (probe.adapterGone || context.adapter.AdapterGone(handle)) {
            return;
        }
        const bool answers = probe.addressByte != 0;
        if (answers && !answering) {
            return;
        }
        answering = answers;
    }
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
    Waiting waiting{context};
    std::uint8_t confirmed = 0;  // the address byte the user agreed to write to
    // On a fixed bus each next gateway is awaited at one address: the named one, or the first
    // that answered the scan.
    int watched = context.scanRange.first == context.scanRange.last ? context.scanRange.first : 0;
    while (!StopAsked(context) && (!count || done < *count)) {
        while (!StopAsked(context) && adapter.CountAdapters() == 0) {
            waiting.For(WaitingFor::Adapter);
        }
        if (StopAsked(context)) {
            break;
        }
        const ScanRange range = watched ? ScanRange{watched, watched} : context.scanRange;
        const ConnectResult connected = ConnectGateway(adapter, UntilStopped(context.stop), range);
        if (StopAsked(context) && connected.outcome == ConnectOutcome::NoGateway) {
            adapter.CloseAdapter(connected.handle);  // cut short: this gateway was not done
            break;
        }
        ExitCode outcome = ExitCode::Success;
        if (const auto failure = ConnectFailure(connected.outcome, range, false)) {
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
        const bool more = !count || done < *count;
        const bool busStays = context.onBus && (connected.outcome == ConnectOutcome::Connected ||
                                                connected.outcome == ConnectOutcome::NoGateway);
        if (busStays && connected.gatewayAddress) {
            watched = connected.gatewayAddress >> 1;
        }
        if (more && busStays && !watched) {
            // Only a scan could find the next one, and a shared bus is not scanned in a loop.
            context.err << "tmv14ctl: no gateway answered to wait for; name its address with "
                           "--address=0xNN\n";
            adapter.CloseAdapter(connected.handle);
            break;
        }
        if (more && busStays) {
            AwaitNextGateway(context, waiting, connected.handle, watched,
                             connected.gatewayAddress != 0);
        }
        // The next gateway comes on the next adapter, once this one is pulled out. An adapter
        // that could not be opened is gone once none is attached.
        const auto gone = [&] {
            return connected.handle ? adapter.AdapterGone(connected.handle)
                                    : adapter.CountAdapters() == 0;
        };
        while (more && !busStays && !StopAsked(context) && !gone()) {
            waiting.For(WaitingFor::Adapter);
        }
        adapter.CloseAdapter(connected.handle);
    }

    return PrintSummary(context, done, outcomes);
}

}  // namespace tmv14::cli

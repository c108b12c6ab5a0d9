#include "cli/commission.h"

#include <chrono>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/adapter_session.h"
#include "cli/command_output.h"
#include "cli/config_input.h"
#include "link/connection_options.h"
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
        context.out << line.dump() << std::endl;
    } else {
        context.out << time << "  " << (gateway ? AddressText(*gateway) : std::string("-   "))
                    << "  " << OutcomeName(outcome) << std::endl;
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
void AwaitNextGateway(Context& context, Waiting& waiting, AdapterHandle handle, I2cAddress address,
                      bool answering) {
    while (!StopAsked(context)) {
        waiting.For(WaitingFor::Gateway);
        if (StopAsked(context)) {
            return;
        }
        const GatewayScan probe = ScanForGateway(context.adapter, handle, {},
                                                 ScanRange{address.Value(), address.Value()});
        if (probe.adapterGone || context.adapter.AdapterGone(handle)) {
            return;
        }
        const bool answers = probe.gateway.has_value();
        if (answers && !answering) {
            return;
        }
        answering = answers;
    }
}

// Commissions one gateway after another with `block`, as Commission says.
class Bench {
public:
    Bench(Context& context, const RegisterBlock& block, std::optional<int> count)
        : context_(context), block_(block), count_(count), waiting_(context) {}

    ExitCode Run() {
        if (!context_.json) {
            context_.out << "writing " << HexBytes(block_) << " to each gateway; Ctrl-C ends\n";
        }
        Adapter& adapter = context_.adapter;
        while (!StopAsked(context_) && MoreWanted()) {
            if (!AwaitAdapter()) {
                break;
            }
            const ScanRange range =
                watched_ ? ScanRange{watched_->Value(), watched_->Value()} : context_.scanRange;
            const ConnectResult connected =
                ConnectGateway(adapter, UntilStopped(context_.stop), range);
            if (StopAsked(context_) && connected.outcome == ConnectOutcome::NoGateway) {
                adapter.CloseAdapter(connected.handle);  // cut short: this gateway was not done
                break;
            }
            const auto outcome = WriteOne(connected, range);
            if (!outcome) {
                adapter.CloseAdapter(connected.handle);
                json document;
                return Finish(context_, document, ExitCode::Usage, std::string(NotConfirmed));
            }
            ++done_;
            ++outcomes_[OutcomeName(*outcome)];
            PrintGatewayLine(context_, connected.gateway, *outcome);
            const bool goOn = AwaitNext(connected);
            adapter.CloseAdapter(connected.handle);
            if (!goOn) {
                break;
            }
        }
        return PrintSummary(context_, done_, outcomes_);
    }

private:
    bool MoreWanted() const { return !count_ || done_ < *count_; }

    // Waits until an adapter is attached; false when a stop came first.
    bool AwaitAdapter() {
        while (!StopAsked(context_) && context_.adapter.CountAdapters() == 0) {
            waiting_.For(WaitingFor::Adapter);
        }
        return !StopAsked(context_);
    }

    // The outcome of the gateway `connected` found over `range`: why the connection failed, else
    // how its write ended; none when the user declined the write.
    std::optional<ExitCode> WriteOne(const ConnectResult& connected, ScanRange range) {
        if (const auto failure = ConnectFailure(connected.outcome, range, false)) {
            return failure->code;
        }
        const I2cAddress gateway = *connected.gateway;
        if (!consent_.Agreed(gateway, [&] { return context_.confirmWrite(gateway); })) {
            return std::nullopt;
        }
        return WriteFailure(WriteWholly(context_.adapter, connected.handle, gateway, block_)).code;
    }

    // After the gateway `connected`, waits until the next can come: on a bus that stays, until a
    // gateway answers again at the watched address; else until this adapter is pulled out.
    // False when there is no address to watch and the loop must end.
    bool AwaitNext(const ConnectResult& connected) {
        const bool more = MoreWanted();
        const bool busStays =
            context_.busStays && (connected.outcome == ConnectOutcome::Connected ||
                                  connected.outcome == ConnectOutcome::NoGateway);
        if (busStays && connected.gateway) {
            watched_ = connected.gateway;
        }
        if (more && busStays && !watched_) {
            // Only a scan could find the next one, and a shared bus is not scanned in a loop.
            context_.err << "tmv14ctl: no gateway answered to wait for; name its address with "
                            "--address=0xNN\n";
            return false;
        }
        if (more && busStays) {
            AwaitNextGateway(context_, waiting_, connected.handle, *watched_,
                             connected.gateway.has_value());
        }
        // The next gateway comes on the next adapter, once this one is pulled out. An adapter
        // that could not be opened is gone once none is attached.
        Adapter& adapter = context_.adapter;
        const auto gone = [&] {
            return connected.handle ? adapter.AdapterGone(connected.handle)
                                    : adapter.CountAdapters() == 0;
        };
        while (more && !busStays && !StopAsked(context_) && !gone()) {
            waiting_.For(WaitingFor::Adapter);
        }
        return true;
    }

    Context& context_;
    const RegisterBlock block_;
    const std::optional<int> count_;
    Waiting waiting_;
    int done_ = 0;
    std::map<std::string_view, int> outcomes_;
    WriteConsent consent_{static_cast<bool>(context_.confirmWrite)};
    // On a fixed bus each next gateway is awaited at one address: the named one, or the first
    // that answered the scan.
    std::optional<I2cAddress> watched_ = context_.scanRange.first == context_.scanRange.last
                                             ? std::optional(I2cAddress(context_.scanRange.first))
                                             : std::nullopt;
};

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
    return Bench(context, EncodeRegisterBlock(*wanted), count).Run();
}

}  // namespace tmv14::cli

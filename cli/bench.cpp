/*
 * Takes gateways one after another: waits for an adapter, connects, asks for consent, writes and
 * verifies, then waits for the next one, while a tally counts the outcomes. The result of Take
 * goes on to AwaitNext, which still probes or checks through its handle, so the caller closes the
 * adapter only after that wait. The watched address links the turns: the constructor or Take sets
 * it, and RangeAt and AwaitNext fall back on it. The waiting loops all block in Wait and test the
 * stop flag around it.
 */
#include "cli/bench.h"

#include <chrono>
#include <ctime>

#include "cli/adapter_session.h"
#include "model/language.h"

namespace tmv14::cli {

std::string LocalTime() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // strftime returns 0 when the text does not fit, which leaves `time` empty; the length test
    // below then keeps size() - 2 from wrapping round. "2026-12-18T05:06:40+0100" has 24
    // characters, so the colon goes in at 22, between "+01" and "00".
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string time(text, length);
    // %z writes +0100; ISO 8601's extended form, which the date beside it has, is +01:00.
    return length >= 5 ? time.insert(time.size() - 2, ":") : time;
}

void Tally::Count(ExitCode outcome) {
    ++done_;
    // The map keys are views that own no text, so the names from OutcomeName must outlive the
    // tally.
    ++outcomes_[OutcomeName(outcome)];
}

bool Tally::AnyFailed() const {
    const auto verified = outcomes_.find(OutcomeName(ExitCode::Success));
    // Whatever is not verified counts as failed: 3 done with 2 verified gives 3 > 2, true; an
    // empty tally gives 0 > 0, false.
    return done_ > (verified != outcomes_.end() ? verified->second : 0);
}

std::string Tally::Line() const {
    std::string line = std::to_string(done_) + (done_ == 1 ? " gateway" : " gateways");
    // The colon comes only before the first outcome, so an empty tally reads "0 gateways". The map
    // sorts the outcomes by name.
    const char* separator = ": ";
    for (const auto& [name, number] : outcomes_) {
        line += separator + std::to_string(number) + ' ' + std::string(name);
        separator = ", ";
    }
    return line;
}

void Tally::AddTo(nlohmann::json& document) const {
    // Set before the loop so that a run without outcomes still has a summary, as an empty object.
    document["summary"] = nlohmann::json::object();
    for (const auto& [name, number] : outcomes_) {
        document["summary"][std::string(name)] = number;
    }
    document["total"] = done_;
}

// A range of one address is watched from the start; with a wider one nothing is watched until a
// gateway answers on a bus that stays.
Bench::Bench(Context& context)
    : context_(context),
      consent_(static_cast<bool>(context.confirmWrite)),
      watched_(context.scanRange.first == context.scanRange.last
                   ? std::optional(I2cAddress(context.scanRange.first))
                   : std::nullopt) {}

void Bench::Wait(WaitingFor what) {
    static constexpr LanguageTexts GatewayLine{
        "tmv14ctl: waiting for the next gateway: disconnect this gateway and connect the next; "
        "Ctrl-C ends",
        "tmv14ctl: warte auf das nächste Gateway: dieses Gateway abklemmen und das nächste "
        "anschließen; Strg+C beendet"};
    static constexpr LanguageTexts AdapterLine{
        "tmv14ctl: waiting for the next adapter: pull out the one in use and plug in the next "
        "(Ctrl-C ends)",
        "tmv14ctl: warte auf den nächsten Adapter: den benutzten abziehen und den nächsten "
        "einstecken (Strg+C beendet)"};
    // Each kind of wait has its own flag, which is never reset, so its line appears once in the
    // life of the bench.
    bool& told = what == WaitingFor::Adapter ? toldAdapter_ : toldGateway_;
    if (!told) {
        const LanguageTexts& line = what == WaitingFor::Adapter ? AdapterLine : GatewayLine;
        context_.err << line(context_.language) << '\n';
        told = true;
    }
    // Reports nothing about what changed: callers must test their own condition again.
    context_.waitForDeviceChange();
}

bool Bench::AwaitAdapter() {
    while (!StopAsked(context_) && context_.adapter.CountAdapters() == 0) {
        Wait(WaitingFor::Adapter);
    }
    // The loop also ends on a stop, so the flag decides the answer, even if an adapter is attached
    // by then.
    return !StopAsked(context_);
}

ScanRange Bench::RangeAt(std::optional<I2cAddress> address) const {
    const std::optional<I2cAddress> at = address ? address : watched_;
    return at ? ScanRange{at->Value(), at->Value()} : context_.scanRange;
}

BenchTurn Bench::Take(const RegisterBlock& block, std::optional<I2cAddress> address) {
    const ScanRange range = RangeAt(address);
    // Braced initialisers run from left to right: the adapter is named right after the connect,
    // while it is likely still attached, and not after the write.
    BenchTurn turn{ConnectGateway(context_.adapter, UntilStopped(context_.stop), range),
                   AdapterName(), false, std::nullopt};
    // A stop that comes once the gateway has answered does not end the turn here; that gateway
    // still goes on to the write.
    if (StopAsked(context_) && turn.connected.outcome == ConnectOutcome::NoGateway) {
        turn.stopped = true;  // cut short: this gateway was not done
        return turn;
    }
    // A turn at another `address` moves the watch there as soon as its gateway answers.
    if (context_.busStays && turn.connected.gateway) {
        watched_ = turn.connected.gateway;
    }
    turn.outcome = Write(turn.connected, range, block);
    return turn;
}

std::optional<ExitCode> Bench::Write(const ConnectResult& connected, ScanRange range,
                                     const RegisterBlock& block) {
    // Take has already returned for a scan cut short, hence `false`. Past this test the outcome is
    // Connected, on which the dereference of `gateway` below relies.
    if (const auto failure = ConnectFailure(connected.outcome, range, false)) {
        return failure->code;
    }
    const I2cAddress gateway = *connected.gateway;
    if (!consent_.Agreed(gateway, [&] { return context_.confirmWrite(gateway); })) {
        // No code means only that the user declined; a failed connect or write always gives one.
        return std::nullopt;
    }
    return WriteFailure(WriteWholly(context_.adapter, connected.handle, gateway, block)).code;
}

// One probe per wait, at the one address: the other devices of a shared bus are left alone.
// Returns once a gateway answers at `address` that was not answering there before, once the bus
// node has gone, or on Ctrl-C.
void Bench::AwaitGateway(AdapterHandle handle, I2cAddress address, bool answering) {
    while (!StopAsked(context_)) {
        Wait(WaitingFor::Gateway);
        // Tested again after the wait, so that Ctrl-C during it sends no further probe onto the
        // bus.
        if (StopAsked(context_)) {
            return;
        }
        const GatewayScan probe = ScanForGateway(context_.adapter, handle, {},
                                                 ScanRange{address.Value(), address.Value()});
        if (probe.adapterGone || context_.adapter.AdapterGone(handle)) {
            return;
        }
        const bool answers = probe.gateway.has_value();
        if (answers && !answering) {
            return;
        }
        // Only a change from silence to an answer ends the wait. If the gateway just done still
        // answers, probes of yes, no, yes return at the third; if the address was silent at the
        // start, the first yes returns.
        answering = answers;
    }
}

bool Bench::AwaitNext(const ConnectResult& connected, std::optional<I2cAddress> next) {
    // After any other outcome there is no open bus to probe, so even a bus that stays is then
    // awaited like an adapter.
    const bool busStays = context_.busStays && (connected.outcome == ConnectOutcome::Connected ||
                                                connected.outcome == ConnectOutcome::NoGateway);
    const std::optional<I2cAddress> awaited = next ? next : watched_;
    if (busStays && !awaited) {
        // Only a scan could find the next one, and a shared bus is not scanned in a loop.
        context_.err << "tmv14ctl: no gateway answered to wait for; name its address with "
                        "--address=0xNN\n";
        return false;
    }
    if (busStays) {
        // When `next` names another address than the gateway just done, `answering` starts false
        // and the first answer there is taken as the next gateway.
        AwaitGateway(connected.handle, *awaited, connected.gateway == awaited);
        // True also after a stop or a lost bus node: it says only that the run need not end for
        // want of an address.
        return true;
    }
    // The next gateway comes on the next adapter, once this one is pulled out. An adapter that
    // could not be opened is gone once none is attached.
    Adapter& adapter = context_.adapter;
    const auto gone = [&] {
        return connected.handle ? adapter.AdapterGone(connected.handle)
                                : adapter.CountAdapters() == 0;
    };
    // Tests gone() before the first wait, so an adapter pulled out during the turn is noticed
    // without another device change.
    while (!StopAsked(context_) && !gone()) {
        Wait(WaitingFor::Adapter);
    }
    return true;
}

std::optional<ConnectResult> Bench::GatewayInPlace(std::optional<I2cAddress> address) {
    const ScanRange range = RangeAt(address);
    if (context_.adaptersFixed || (context_.busStays && range.first != range.last) ||
        context_.adapter.CountAdapters() == 0) {
        return std::nullopt;  // a shared bus is not scanned for it: another device may answer
    }
    const ConnectResult found =
        ConnectGateway(context_.adapter, UntilStopped(context_.stop), range);
    // The caller gets no result to close in this case, so the handle is closed here.
    if (found.outcome != ConnectOutcome::Connected) {
        context_.adapter.CloseAdapter(found.handle);
        return std::nullopt;
    }
    return found;
}

std::string Bench::AdapterName() const {
    if (!context_.busNode.empty()) {
        return context_.busNode;
    }
    const std::vector<AttachedAdapter> attached =
        context_.listAdapters ? context_.listAdapters() : std::vector<AttachedAdapter>{};
    // With none or several attached, nothing tells which one the turn used, so the name stays
    // empty.
    return attached.size() == 1 ? attached.front().node : std::string();
}

}  // namespace tmv14::cli

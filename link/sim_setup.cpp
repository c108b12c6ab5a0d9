/*
 * Turns the SETUP text of the simulator into a SimSetup and describes the same syntax for the
 * user. ParseSimSetup cuts the text at commas and each pair at its first '=', then hands the value
 * to the parser its key calls for. List values go through ForEachItem, which cuts at '+', and
 * numbers through ParseWithin, which checks the range. The help text draws its limits, names and
 * most defaults from the same constants and SimSetup initializers the parser uses, so the two
 * change together.
 */
#include "link/sim_setup.h"

#include "link/reports.h"
#include "link/sim_bus.h"
#include "model/hex_text.h"
#include "model/number_text.h"
#include "model/register_codec.h"
#include "model/terminal_text.h"

namespace tmv14 {
namespace {

// Takes the number that is the whole of `text` into `out` when it lies within min..max.
template <typename T>
bool ParseWithin(std::string_view text, int base, T min, T max, T& out) {
    // A refused text leaves `out` as it was, so a default already there survives. The range check
    // is done in T, which is why byte callers name the type: the literal bounds would otherwise be
    // deduced as int.
    const std::optional<T> value = ParseNumberIn<T>(text, base, min, max);
    out = value.value_or(out);
    return value.has_value();
}

// ParseFault and the help text both walk this table, so a new SimFault needs a row here to be
// selectable, and its position sets its place in the help.
constexpr std::pair<std::string_view, SimFault> FaultNames[] = {
    {"none", SimFault::None},
    {"lost-reply", SimFault::LostReply},
    {"short-write", SimFault::ShortWrite},
    {"corrupt-readback", SimFault::CorruptReadBack},
    {"unplug-on-write", SimFault::UnplugOnWrite},
    {"lost-readback", SimFault::LostReadBack},
};
constexpr int MaxAdapters = 4;
constexpr int MaxLatencyMs = 1000;
constexpr int MaxReportNumber = 100000;
constexpr std::string_view BenchAdapterOk = "ok";
constexpr std::string_view BenchAdapterWithoutGateway = "no-gateway";

std::optional<SimFault> ParseFault(std::string_view name) {
    for (const auto& [text, fault] : FaultNames) {
        if (name == text) {
            return fault;
        }
    }
    return std::nullopt;
}

// Calls `parse` on each '+'-separated item; false as soon as one fails.
template <typename Parse>
bool ForEachItem(std::string_view list, Parse parse) {
    while (true) {
        const auto plus = list.find('+');
        // Without a '+' the count is npos and substr takes the rest. "10+22" gives "10", then
        // "22"; an empty list or a trailing '+' still gives one empty item, which `parse` has to
        // judge.
        if (!parse(list.substr(0, plus))) {
            return false;
        }
        if (plus == std::string_view::npos) {
            return true;
        }
        list.remove_prefix(plus + 1);
    }
}

bool ParseDevices(std::string_view list, std::vector<int>& out) {
    // The list replaces what was there, the default address included. "none" is the way to ask for
    // an empty bus.
    out.clear();
    if (list == "none") {
        return true;
    }
    return ForEachItem(list, [&out](std::string_view item) {
        // The slot is added first so that the number can be parsed straight into it. A bad item
        // leaves a 0 behind, which does no harm because ParseSimSetup then drops the whole setup.
        out.push_back(0);
        return ParseWithin(item, 16, FirstDeviceAddress, LastDeviceAddress, out.back());
    });
}

bool ParseRegisters(std::string_view list, std::vector<std::uint8_t>& out) {
    out.clear();
    return ForEachItem(list, [&out](std::string_view item) {
        out.push_back(0);
        // The bytes are stored from RegisterBlockFirstRegister on, so only the registers from
        // there to the end have room. With a first register of 8 that is 256 - 8 = 248 bytes; the
        // size already counts the new slot, so the 249th is refused.
        return out.size() <= SimI2cDevice::RegisterCount - RegisterBlockFirstRegister &&
               ParseWithin<std::uint8_t>(item, 16, 0, 0xFF, out.back());
    });
}

bool ParseBench(std::string_view list, std::vector<SimBenchAdapter>& out) {
    out.clear();
    return ForEachItem(list, [&out](std::string_view item) {
        SimBenchAdapter adapter;
        // An item is one word, so an adapter without a gateway has no fault. "ok" keeps the
        // defaults and thus means the same as the fault name "none".
        if (item == BenchAdapterWithoutGateway) {
            adapter.gateway = false;
        } else if (item != BenchAdapterOk) {
            const auto fault = ParseFault(item);
            if (!fault) {
                return false;
            }
            adapter.fault = *fault;
        }
        out.push_back(adapter);
        return true;
    });
}

}  // namespace

std::string SimSetupHelp() {
    // A default-constructed setup supplies the defaults shown, so changing an initializer in
    // SimSetup changes the help as well.
    const SimSetup defaults;
    auto marked = [](std::string name, bool isDefault) {
        // Every entry ends in ", ". The product list needs the last one, as more words follow it;
        // the fault list has it cut off below.
        return isDefault ? name + " (default), " : name + ", ";
    };
    std::string products;
    for (const AdapterProduct& product : KnownProducts) {
        products +=
            marked(HexDigits(product.productId, 4), product.productId == defaults.productId);
    }
    std::string faults;
    for (const auto& [name, fault] : FaultNames) {
        faults += marked(std::string(name), fault == defaults.fault);
    }
    faults.resize(faults.size() - 2);
    // at(0) relies on the default setup having at least one device address and throws if that list
    // is ever made empty.
    const std::string device =
        HexDigits(static_cast<std::uint32_t>(defaults.deviceAddresses.at(0)), 2);
    return "SETUP is a comma-separated list of key=value pairs, all optional:\n" +
           HelpLine("  product=HEX   ", "USB product id of the adapter: " + products +
                                            "or any other id, which the program does not know") +
           HelpLine("  adapters=N    ", "attached adapters, 0 to " + std::to_string(MaxAdapters) +
                                            " (default " + std::to_string(defaults.adapterCount) +
                                            ")") +
           HelpLine("  devices=LIST  ", "7-bit I2C addresses in hex joined by '+', " +
                                            HexDigits(FirstDeviceAddress, 1) + " to " +
                                            HexDigits(LastDeviceAddress, 2) +
                                            ", or 'none' (default " + device + ")") +
           HelpLine("  fault=NAME    ", faults) +
           HelpLine("  latency=MS    ", "milliseconds added to every report transfer, 0 to " +
                                            std::to_string(MaxLatencyMs) + " (default 0)") +
           HelpLine("  late=N        ",
                    "the reply to the N-th report sent (counting from 1) arrives "
                    "only after the read waiting for it timed out") +
           HelpLine("  unplug=N      ", "the adapter is pulled out as the N-th report is sent") +
           HelpLine("  registers=LIST", "bytes in hex joined by '+', stored from register " +
                                            std::to_string(RegisterBlockFirstRegister) +
                                            " on in every device") +
           HelpLine("  bench=LIST    ",
                    "adapters plugged in and pulled out in turn, joined by '+': each '" +
                        std::string(BenchAdapterOk) + "', a fault name, or '" +
                        std::string(BenchAdapterWithoutGateway) +
                        "'; while the program waits, the one it has used is pulled out and the "
                        "next is plugged in; with bus=, gateways connected and disconnected in "
                        "turn on that bus, which stays") +
           HelpLine("  bus=PATH      ",
                    "stand in for the Linux I2C bus node PATH (e.g. /dev/i2c-1) "
                    "instead of a USB adapter: a bus other devices may share") +
           "Without SETUP: one " + HexDigits(defaults.productId, 4) +
           " adapter with the gateway at address " + device + ".\n";
}

// An empty text yields the defaults. A key given twice takes the later value, and `error` is
// written only on failure.
std::optional<SimSetup> ParseSimSetup(std::string_view text, std::string& error) {
    SimSetup setup;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The npos test matters: npos + 1 wraps to 0, which would take the whole text again and
        // never end. After a trailing comma nothing is left and the loop stops, whereas an empty
        // item before a comma fails for lack of '='.
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);

        // Only the first '=' separates, so a bus path may contain further ones, but no comma.
        const auto equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        if (equals == std::string_view::npos) {
            error = "expected key=value, got '" + std::string(item) + "'";
            return std::nullopt;
        }
        bool valid = false;
        if (key == "product") {
            // Any 16-bit id passes, whether or not KnownProducts has it, so that an unknown
            // adapter can be simulated.
            valid = ParseWithin<std::uint32_t>(value, 16, 0, 0xFFFF, setup.productId);
        } else if (key == "adapters") {
            valid = ParseWithin(value, 10, 0, MaxAdapters, setup.adapterCount);
        } else if (key == "devices") {
            valid = ParseDevices(value, setup.deviceAddresses);
        } else if (key == "fault") {
            const auto fault = ParseFault(value);
            valid = fault.has_value();
            setup.fault = fault.value_or(SimFault::None);
        } else if (key == "latency") {
            // The value is parsed as whole milliseconds and converted to the microseconds SimSetup
            // keeps: latency=5 becomes 5000.
            int milliseconds = 0;
            valid = ParseWithin(value, 10, 0, MaxLatencyMs, milliseconds);
            setup.transferLatency = std::chrono::milliseconds(milliseconds);
        } else if (key == "late") {
            // Reports count from 1, and 0 in the setup means no such report, so 0 is refused here
            // and for unplug.
            valid = ParseWithin(value, 10, 1, MaxReportNumber, setup.lateReport);
        } else if (key == "unplug") {
            valid = ParseWithin(value, 10, 1, MaxReportNumber, setup.unplugReport);
        } else if (key == "registers") {
            valid = ParseRegisters(value, setup.presetRegisters);
        } else if (key == "bench") {
            valid = ParseBench(value, setup.bench);
        } else if (key == "bus") {
            valid = !value.empty();
            // Copied into a string of its own, since `value` only views the caller's text and the
            // setup may outlive it.
            setup.bus = std::string(value);
        } else {
            error = "unknown setting '" + std::string(key) + "'";
            return std::nullopt;
        }
        // One check serves every key. Values already stored do not matter on failure, because the
        // partly filled setup is never returned.
        if (!valid) {
            error = "bad setting '" + std::string(item) + "'";
            return std::nullopt;
        }
    }
    return setup;
}

}  // namespace tmv14

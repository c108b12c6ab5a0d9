#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "link/driver.h"
#include "link/i2c_address.h"
#include "link/sim_setup.h"
#include "link/transactions.h"

namespace tmv14 {

// What the command line chose to talk to. The front ends ask it what they need to know
// (whether the bus is shared, whether adapters come and go), never which kind it is.
struct ConnectionChoice {
    std::size_t kind = 0;                // its row of ConnectionKinds(); 0 when no option names one
    std::string value;                   // the kind's option value as typed
    std::optional<SimSetup> simulation;  // the simulator's setup, when it stands in
    // The bus node's name when the gateway's bus may carry other devices: a device a scan finds
    // may be a memory module or a sensor.
    std::optional<std::string> sharedBus;
    // The bus stays while the gateways on it are swapped, so a bench waits for the next gateway
    // at the same place instead of for the next adapter.
    bool busStays = false;
    // No adapter ever comes or goes (a simulation without a bench): waiting for one is in vain.
    bool adaptersFixed = false;
    std::optional<I2cAddress> address;  // the gateway's, when named
    ScanRange scanRange{};              // the addresses a connection probes

    // Writing to the device a scan found needs the user's yes first.
    bool WriteNeedsConsent() const { return sharedBus && !address; }
};

// The user's yes to writing the device a connection found. Where the connection needs it
// (ConnectionChoice::WriteNeedsConsent), the user is asked before the first write to each
// device found, and again when a later connection finds another.
class WriteConsent {
public:
    explicit WriteConsent(bool needed = false) : needed_(needed) {}

    // True when writing to `device` may go ahead: no yes is needed, it was given for this
    // device, or `ask` gives it now.
    bool Agreed(I2cAddress device, const std::function<bool()>& ask) {
        if (!needed_ || (agreed_ && agreedDevice_ == device)) {
            return true;
        }
        if (!ask()) {
            return false;
        }
        agreed_ = true;
        agreedDevice_ = device;
        return true;
    }

private:
    bool needed_;
    // Not an optional: g++ 12 takes its empty value for uninitialized when sanitizers are on.
    bool agreed_ = false;
    I2cAddress agreedDevice_{0};
};

// What every driver is opened with.
struct DriverSettings {
    std::optional<std::uint16_t> vendorId;  // the USB adapter's vendor, when one is configured
    std::ostream* trace = nullptr;          // hears every adapter call, when set
    std::function<void(const std::string&)> busProblem;  // hears what a bus driver finds wrong
};

// One way to reach the gateway: how it is chosen on a command line and how it is opened.
struct ConnectionKind {
    std::string_view option;     // "--bus"; empty for the kind taken when no option names one
    std::string_view valueName;  // the value as usage texts show it
    // The option alone takes a default value; a value then comes only after '='.
    bool valueOptional = false;
    // What a required value that is missing should have been, and a value that works.
    std::string_view valueWhat;
    std::string_view example;
    std::string_view help;  // what choosing this kind does
    // Checks the option's value and sets what this kind decides of `choice`; false, with the
    // refusal in `error`, when the value will not do.
    bool (*take)(std::string_view value, ConnectionChoice& choice, std::string& error);
    // The driver: its adapter, how adapters coming and going are watched and how the attached
    // ones are listed.
    Driver (*open)(const ConnectionChoice& choice, const DriverSettings& settings);
};

// Every kind, the one taken without an option first.
std::span<const ConnectionKind> ConnectionKinds();

// "--bus=/dev/i2c-N", or "--simulate[=SETUP]" for an optional value.
std::string OptionSynopsis(const ConnectionKind& kind);

// The refusal of a kind's option given without the value it needs.
std::string MissingValueText(const ConnectionKind& kind);

// The connection options as typed, each set when given: the kinds' options by name
// ("--bus" to "/dev/i2c-1"; an optional value given alone is empty) and --address.
struct ConnectionWords {
    std::map<std::string, std::string, std::less<>> kinds;
    std::optional<std::string> address;
};

inline constexpr std::string_view AddressOption = "--address";

// The choice the words make; nothing when they break a rule, with the refusal in `error`.
std::optional<ConnectionChoice> ChooseConnection(const ConnectionWords& words, std::string& error);

// Opens the driver of the chosen kind.
Driver OpenConnection(const ConnectionChoice& choice, const DriverSettings& settings);

// The address of --address=0xNN (or decimal), within RegularAddresses; else empty, with the
// reason in `error`.
std::optional<I2cAddress> ParseBusAddress(std::string_view text, std::string& error);

// The addresses a connection probes: the named one alone, else RegularAddresses on a shared bus,
// else every address of the USB adapter's bus, where the gateway is alone.
ScanRange ScanRangeFor(bool sharedBus, std::optional<I2cAddress> namedAddress);

// "0x08 to 0x77": the addresses of `range` as messages name them.
std::string RangeText(ScanRange range);

}  // namespace tmv14

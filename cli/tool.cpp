#include "cli/tool.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/commands/command.h"
#include "cli/help_text.h"
#include "cli/locale.h"
#include "cli/shared_bus.h"
#include "link/connection_options.h"
#include "link/driver.h"
#include "model/terminal_text.h"
#include "tmv14/adapter_vendor.h"
#include "tmv14/version.h"

namespace tmv14::cli {
namespace {

// How long the bench loop waits for the next look at the adapters when nothing wakes it earlier.
constexpr std::chrono::milliseconds LongestDeviceWait{250};

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

// Ctrl-C ends a scan at the next probe and the bench loop between gateways, never a write.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait returns at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

Driver ChooseDriver(const DriverRequest& request, bool trace) {
    return MakeDriver(request, trace ? &std::cerr : nullptr, [](const std::string& problem) {
        std::cerr << "tmv14ctl: " << problem << '\n';
    });
}

}  // namespace

DriverRequest ToolDriverRequest(const ConnectionChoice& connection) {
    return DriverRequestFor(connection, ConfiguredAdapterVendorId);
}

namespace {

// Shows a value joined to its option as it is typed (--simulate[=SETUP], --bus=/dev/i2c-N), so
// the option column keeps its width.
class ToolFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override {
        const std::string& text = option->get_option_text();
        if (text.starts_with('=') || text.starts_with('[')) {
            return text;
        }
        return CLI::Formatter::make_option_opts(option);
    }
};

// The status, unless standard output lost what the command printed: a script that reads it would
// take a missing or cut result for the real one.
int CheckOutput(int status) {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && !std::cout.fail() && !std::ferror(stdout)) {
        return status;
    }
    std::cerr << "tmv14ctl: cannot write to standard output: "
              << (reason != 0 ? std::strerror(reason) : "write error");
    if (status != 0) {
        std::cerr << " (the command itself ended with exit status " << status << ")";
    }
    std::cerr << '\n';
    return static_cast<int>(ExitCode::OutputFailed);
}

int Refuse(const std::string& message) {
    std::cerr << "tmv14ctl: " << EscapeForTerminal(message, std::string::npos)
              << "\nRun with --help for more information.\n";
    return static_cast<int>(ExitCode::Usage);
}

// Before CLI11 parses the arguments in `words`, handles those it would read differently from the
// dialog program:
// - --simulate takes its SETUP only joined by '=' (alone, the default setup): it is removed from
//   `words`, its SETUP stored in `simulateText`;
// - --bus= with an empty path is refused, as CLI11 would take the next argument for the path;
// - a "--" just before the command is swapped with it, so the command is still found and every
//   argument after the "--" stays a plain argument.
// Returns the message to refuse the arguments with, or an empty string.
std::string TakeWords(std::vector<std::string>& words,
                      const std::function<bool(const std::string&)>& isCommand,
                      std::optional<std::string>& simulateText) {
    constexpr std::string_view Simulate = "--simulate";
    bool commandSeen = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i];
        if (word == "--") {
            if (!commandSeen && i + 1 < words.size() && isCommand(words[i + 1])) {
                std::swap(words[i], words[i + 1]);
            }
            break;
        }
        commandSeen = commandSeen || isCommand(word);
        if (word == "--bus=") {
            return std::string(NoBusPath);
        }
        if (word != Simulate && !word.starts_with(std::string(Simulate) + "=")) {
            continue;
        }
        simulateText = word.substr(std::min(word.size(), Simulate.size() + 1));
        words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
        if (word == Simulate && i < words.size() && !words[i].starts_with('-') &&
            !isCommand(words[i])) {
            return "unexpected argument '" + words[i] +
                   "': --simulate takes its SETUP after '=', as --simulate=SETUP";
        }
        --i;
    }
    return {};
}

// The options before the command, which every command shares.
struct CommonOptions {
    // TakeWords removes --simulate before CLI11 parses; declared only for --help to list it.
    bool simulateForHelp = false;
    std::string busPath;
    CLI::Option* bus = nullptr;
    std::string addressText;
    CLI::Option* address = nullptr;
    bool yes = false;
    bool trace = false;
    bool json = false;
};

void AddCommonOptions(CLI::App& app, CommonOptions& options) {
    app.add_flag("--simulate", options.simulateForHelp,
                 "use a simulated adapter and gateway instead of USB hardware")
        ->option_text("[=SETUP]");
    options.bus = app.add_option("--bus", options.busPath,
                                 "reach the gateway on this Linux I2C bus instead of the USB "
                                 "adapter (not with --simulate)")
                      ->option_text("=/dev/i2c-N");
    options.address =
        app.add_option("--address", options.addressText,
                       "with --bus: the gateway's 7-bit address; only it is probed, no scan")
            ->option_text("=0xNN");
    app.add_flag("-y,--yes", options.yes,
                 "with --bus: write to the device the scan found without asking first");
    app.add_flag("--trace", options.trace, "print every report and reply in hex on standard error");
    app.add_flag("--json", options.json,
                 "print one JSON document (commission: one object per line)");
}

// Parses the arguments after the program name into `app`, --simulate's SETUP into `simulateText`.
// Returns the exit status when reading them ends the program: --help, --version or a refusal.
std::optional<int> ReadWords(CLI::App& app, int argc, char** argv,
                             std::optional<std::string>& simulateText) {
    std::vector<std::string> words(argv + 1, argv + argc);
    const auto isCommand = [&app](const std::string& word) {
        return !app.get_subcommands(
                       [&word](CLI::App* command) { return command->check_name(word); })
                    .empty();
    };
    if (const std::string refused = TakeWords(words, isCommand, simulateText); !refused.empty()) {
        return Refuse(refused);
    }
    std::vector<char*> pointers{argv[0]};
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        // CLI11 takes a mistyped command or option for a missing command.
        if (dynamic_cast<const CLI::RequiredError*>(&error) && !app.remaining().empty() &&
            app.get_subcommands().empty()) {
            const std::string word = app.remaining().front();
            return Refuse("unknown " + std::string(word.starts_with('-') ? "option" : "command") +
                          " '" + word + "'");
        }
        return Refuse(error.what());
    }
    return std::nullopt;
}

// Asks on the terminal before the device at a 7-bit address on `busPath` is written.
std::function<bool(int)> AskOnTerminal(const std::string& busPath) {
    return [busPath](int address) {
        std::cerr << WriteQuestion(EscapeForTerminal(busPath, std::string::npos), address)
                  << std::flush;
        std::string answer;
        const bool agreed = std::getline(std::cin, answer) && AnswerAgrees(answer);
        if (!std::cin) {
            std::cerr << '\n';  // the prompt's line ends before the message
        }
        return agreed;
    };
}

// Runs `chosen` once the options every command shares are found sound.
int RunChosen(const CommonOptions& options, const std::optional<std::string>& simulateText,
              const ChosenCommand& chosen) {
    ConnectionWords words;
    words.simulate = simulateText;
    if (options.bus->count() > 0) {
        words.bus = options.busPath;
    }
    if (options.address->count() > 0) {
        words.address = options.addressText;
    }
    std::string why;
    const auto connection = ChooseConnection(words, why);
    if (!connection) {
        return Refuse(why);
    }
    if (!chosen.refused.empty()) {
        return Refuse(chosen.refused);
    }
    const bool onBus = connection->bus.has_value();
    const WriteConsent consent = ConsentToWrite(onBus, connection->address.has_value(), options.yes,
                                                chosen.writes, isatty(STDIN_FILENO) == 1);
    if (consent == WriteConsent::Refused) {
        return Refuse(
            "on a shared bus the device the scan finds may not be the gateway, and "
            "there is no terminal to ask; name it with --address=0xNN or agree with -y");
    }

    Driver driver = ChooseDriver(ToolDriverRequest(*connection), options.trace);
    // A script's JSON reads the same on every machine: mode names follow the locale in text only.
    Context context{driver.adapter(),
                    [&driver] { return driver.AttachedAdapters(); },
                    [&driver] { driver.Watch().Wait(LongestDeviceWait); },
                    std::cout,
                    std::cerr,
                    options.json,
                    options.json ? LanguageEnglish : LanguageFromEnvironment(),
                    connection->scanRange,
                    {},
                    &stopRequested,
                    connection->simulation && connection->simulation->bench.empty(),
                    onBus};
    CatchStopSignals();
    if (consent == WriteConsent::Ask) {
        context.confirmWrite = AskOnTerminal(*connection->bus);
    }
    return static_cast<int>(chosen.run(context));
}

int RunCommand(int argc, char** argv) {
    CLI::App app(ToolDescription(), "tmv14ctl");
    app.formatter(std::make_shared<ToolFormatter>());
    app.set_version_flag("--version", std::string("tmv14ctl ") + Version::Full);
    app.footer(HelpFooter());
    app.require_subcommand(1);
    app.fallthrough();

    CommonOptions options;
    AddCommonOptions(app, options);
    ChosenCommand chosen;
    AddCommands(app, chosen);

    std::optional<std::string> simulateText;
    if (const auto status = ReadWords(app, argc, argv, simulateText)) {
        return *status;
    }
    return RunChosen(options, simulateText, chosen);
}

}  // namespace

int RunTool(int argc, char** argv) {
    return CheckOutput(RunCommand(argc, argv));
}

}  // namespace tmv14::cli

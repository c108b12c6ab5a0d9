#include "cli/tool.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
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

Driver OpenDriver(const ConnectionChoice& connection, bool trace) {
    return OpenConnection(connection, {ConfiguredAdapterVendorId, trace ? &std::cerr : nullptr,
                                       [](const std::string& problem) {
                                           std::cerr << "tmv14ctl: " << problem << '\n';
                                       }});
}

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
// - a connection option whose value is optional takes it only joined by '=' (alone, the
//   default): it is removed from `words` and put into `given`;
// - a connection option joined by '=' to an empty value is refused, as CLI11 would take the next
//   argument for the value;
// - a "--" just before the command is swapped with it, so the command is still found and every
//   argument after the "--" stays a plain argument.
// Returns the message to refuse the arguments with, or an empty string.
std::string TakeWords(std::vector<std::string>& words,
                      const std::function<bool(const std::string&)>& isCommand,
                      ConnectionWords& given) {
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
        for (const ConnectionKind& kind : ConnectionKinds()) {
            const std::string option(kind.option);
            if (option.empty()) {
                continue;
            }
            if (!kind.valueOptional && word == option + "=") {
                return MissingValueText(kind);
            }
            if (!kind.valueOptional || (word != option && !word.starts_with(option + "="))) {
                continue;
            }
            given.kinds[option] = word.substr(std::min(word.size(), option.size() + 1));
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            if (word == option && i < words.size() && !words[i].starts_with('-') &&
                !isCommand(words[i])) {
                return "unexpected argument '" + words[i] + "': " + option + " takes its " +
                       std::string(kind.valueName) + " after '=', as " + option + "=" +
                       std::string(kind.valueName);
            }
            --i;
            break;
        }
    }
    return {};
}

// A connection option as CLI11 reads it.
struct KindOption {
    std::string option;
    std::string value;
    CLI::Option* parsed = nullptr;
    bool shownOnly = false;  // TakeWords takes it out before CLI11 parses; declared for --help
};

// The options before the command, which every command shares.
struct CommonOptions {
    std::deque<KindOption> kinds;  // a deque keeps each value where CLI11 was told it is
    std::string addressText;
    CLI::Option* address = nullptr;
    bool yes = false;
    bool trace = false;
    bool json = false;
};

void AddCommonOptions(CLI::App& app, CommonOptions& options) {
    for (const ConnectionKind& kind : ConnectionKinds()) {
        if (kind.option.empty()) {
            continue;
        }
        KindOption& added = options.kinds.emplace_back();
        added.option = kind.option;
        const std::string synopsis = OptionSynopsis(kind);
        std::string others;
        for (const ConnectionKind& other : ConnectionKinds()) {
            if (!other.option.empty() && &other != &kind) {
                others += (others.empty() ? "" : ", ") + std::string(other.option);
            }
        }
        const std::string help = std::string(kind.help) + " (not with " + others + ")";
        if (kind.valueOptional) {
            added.parsed = app.add_flag(added.option, added.shownOnly, help);
        } else {
            added.parsed = app.add_option(added.option, added.value, help);
        }
        added.parsed->option_text(synopsis.substr(added.option.size()));
    }
    options.address =
        app.add_option(std::string(AddressOption), options.addressText,
                       "with --bus: the gateway's 7-bit address; only it is probed, no scan")
            ->option_text("=0xNN");
    app.add_flag("-y,--yes", options.yes,
                 "with --bus: write to the device the scan found without asking first");
    app.add_flag("--trace", options.trace, "print every report and reply in hex on standard error");
    app.add_flag("--json", options.json,
                 "print one JSON document (commission: one object per line)");
}

// Parses the arguments after the program name into `app`, the connection options whose value is
// optional into `given`. Returns the exit status when reading them ends the program: --help,
// --version or a refusal.
std::optional<int> ReadWords(CLI::App& app, int argc, char** argv, ConnectionWords& given) {
    std::vector<std::string> words(argv + 1, argv + argc);
    const auto isCommand = [&app](const std::string& word) {
        return !app.get_subcommands(
                       [&word](CLI::App* command) { return command->check_name(word); })
                    .empty();
    };
    if (const std::string refused = TakeWords(words, isCommand, given); !refused.empty()) {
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

// Puts `question` on the terminal; nothing at the end of the input or on Ctrl-C.
std::optional<std::string> AskOnTerminal(const std::string& question) {
    std::cerr << question << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) {
        std::cerr << '\n';  // the prompt's line ends before the message
        return std::nullopt;
    }
    return answer;
}

// Asks on the terminal before the device at an address on `busPath` is written.
std::function<bool(I2cAddress)> AskBeforeWriting(const std::string& busPath) {
    return [busPath](I2cAddress address) {
        const auto answer =
            AskOnTerminal(WriteQuestion(EscapeForTerminal(busPath, std::string::npos), address));
        return answer && AnswerAgrees(*answer);
    };
}

// Runs `chosen` once the options every command shares are found sound.
int RunChosen(const CommonOptions& options, ConnectionWords words, const ChosenCommand& chosen) {
    for (const KindOption& kind : options.kinds) {
        if (kind.parsed->count() > 0) {
            words.kinds[kind.option] = kind.value;
        }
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
    const WritePermission consent = ConsentToWrite(connection->WriteNeedsConsent(), options.yes,
                                                   chosen.writes, isatty(STDIN_FILENO) == 1);
    if (consent == WritePermission::Refused) {
        return Refuse(
            "on a shared bus the device the scan finds may not be the gateway, and "
            "there is no terminal to ask; name it with --address=0xNN or agree with -y");
    }

    Driver driver = OpenDriver(*connection, options.trace);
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
                    connection->adaptersFixed,
                    connection->busStays};
    context.busNode = connection->sharedBus.value_or(std::string());
    if (isatty(STDIN_FILENO) == 1) {
        context.ask = AskOnTerminal;
    }
    CatchStopSignals();
    if (consent == WritePermission::Ask) {
        context.confirmWrite = AskBeforeWriting(*connection->sharedBus);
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

    ConnectionWords words;
    if (const auto status = ReadWords(app, argc, argv, words)) {
        return *status;
    }
    return RunChosen(options, std::move(words), chosen);
}

}  // namespace

int RunTool(int argc, char** argv) {
    return CheckOutput(RunCommand(argc, argv));
}

}  // namespace tmv14::cli

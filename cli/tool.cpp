#include "cli/tool.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/shared_bus.h"
#include "cli/terminal_text.h"
#include "cli/words.h"
#include "link/driver.h"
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

DriverRequest ToolDriverRequest(std::optional<SimSetup> simulation, const std::string& busPath) {
    DriverRequest request;
    request.simulation = std::move(simulation);
    if (!busPath.empty()) {
        request.bus = busPath;
    }
    request.vendorId = ConfiguredAdapterVendorId;
    return request;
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

std::string Description() {
    return "Reads, writes and checks the settings of TMV14 DALI gateways through a USB-to-I2C "
           "adapter.";
}

std::string Footer() {
    return "\n" + SettingsFormHelp() +
           "\nMode names are German when the first of LC_ALL, LC_MESSAGES and LANG that is set is\n"
           "de or de_DE (e.g. de_DE.UTF-8); any other locale gives English. --json is always\n"
           "English.\n\n" +
           "--simulate " + SimSetupHelp() + "\n" + std::string(ExitCodeTable());
}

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

constexpr std::string_view NoBusPath =
    "--bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1";

int Refuse(const std::string& message) {
    std::cerr << "tmv14ctl: " << EscapeForTerminal(message, std::string::npos)
              << "\nRun with --help for more information.\n";
    return static_cast<int>(ExitCode::Usage);
}

// Reads the words CLI11 would read otherwise than the dialog program does, before it sees them.
// --simulate takes its SETUP only after '=' (a bare one is the default setup); it is taken out
// into `simulateText`. --bus= with nothing after '=' would take the next word as its path. A
// "--" before the command ends the options: the word after it is the command, and every later
// word a plain argument. Returns why the words are refused, or nothing.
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

int RunCommand(int argc, char** argv) {
    CLI::App app(Description(), "tmv14ctl");
    app.formatter(std::make_shared<ToolFormatter>());
    app.set_version_flag("--version", std::string("tmv14ctl ") + Version::Full);
    app.footer(Footer());
    app.require_subcommand(1);
    app.fallthrough();

    bool trace = false;
    bool json = false;
    // Taken out of the words before CLI11 sees them (TakeWords); here for --help only.
    bool simulateForHelp = false;
    app.add_flag("--simulate", simulateForHelp,
                 "use a simulated adapter and gateway instead of USB hardware")
        ->option_text("[=SETUP]");
    std::string busPath;
    CLI::Option* busOption =
        app.add_option("--bus", busPath,
                       "reach the gateway on this Linux I2C bus instead of the USB adapter "
                       "(not with --simulate)")
            ->option_text("=/dev/i2c-N");
    std::string addressText;
    CLI::Option* addressOption =
        app.add_option("--address", addressText,
                       "with --bus: the gateway's 7-bit address; only it is probed, no scan")
            ->option_text("=0xNN");
    bool yes = false;
    app.add_flag("-y,--yes", yes,
                 "with --bus: write to the device the scan found without asking first");
    app.add_flag("--trace", trace, "print every report and reply in hex on standard error");
    app.add_flag("--json", json, "print one JSON document (commission: one object per line)");

    app.add_subcommand("list", "list the attached adapters");
    app.add_subcommand("scan", "connect and print the gateway's 7-bit I2C address");

    CLI::App* read = app.add_subcommand("read", "print registers 8-11 in bytes and in words");
    std::string saveTo;
    CLI::Option* saveOption =
        read->add_option("--save", saveTo, "also save the settings as a .cfg file")
            ->type_name("FILE.cfg");

    CLI::App* write = app.add_subcommand(
        "write", "write settings from a .cfg file or settings forms, with a read-back check");
    WriteRequest writeRequest;
    std::string writeFile, writeF1, writeF2;
    CLI::Option* writeFileOption =
        write->add_option("file", writeFile, "configuration file")->type_name("FILE.cfg");
    CLI::Option* writeF1Option =
        write->add_option("--f1", writeF1, "Function 1 settings")->type_name("SETTINGS");
    CLI::Option* writeF2Option =
        write
            ->add_option("--f2", writeF2,
                         "Function 2 settings (without it Function 2 stays as it is)")
            ->type_name("SETTINGS");
    writeFileOption->excludes(writeF1Option)->excludes(writeF2Option);
    writeF2Option->needs(writeF1Option);
    write->add_flag("--dry-run", writeRequest.dryRun,
                    "print the difference and the reports of the write, write nothing");
    const std::string strictHelp =
        "refuse a .cfg with a value outside its list (exit 9) instead of a warning";
    write->add_flag("--strict", writeRequest.strict, strictHelp);

    CLI::App* verify =
        app.add_subcommand("verify", "compare the gateway with a .cfg file; 1 when it differs");
    std::string verifyFile;
    verify->add_option("file", verifyFile, "configuration file")->required()->type_name("FILE.cfg");

    CLI::App* decode = app.add_subcommand("decode", "four register bytes in words, offline");
    std::vector<std::string> decodeBytes;
    decode->add_option("bytes", decodeBytes, "registers 8 to 11 in hex")
        ->required()
        ->expected(RegisterBlockSize)
        ->type_name("B8 B9 B10 B11");

    CLI::App* encode = app.add_subcommand("encode", "settings forms to register bytes, offline");
    std::string encodeF1, encodeF2;
    encode->add_option("--f1", encodeF1, "Function 1 settings")->required()->type_name("SETTINGS");
    CLI::Option* encodeF2Option =
        encode->add_option("--f2", encodeF2, "Function 2 settings (without it: 00 00)")
            ->type_name("SETTINGS");

    CLI::App* commission = app.add_subcommand(
        "commission", "write and verify a .cfg on one gateway after another, until Ctrl-C");
    std::string commissionFile;
    int commissionCount = 0;
    commission->add_option("file", commissionFile, "configuration file")
        ->required()
        ->type_name("FILE.cfg");
    CLI::Option* countOption =
        commission->add_option("--count", commissionCount, "stop after N adapters")->type_name("N");
    bool commissionStrict = false;
    commission->add_flag("--strict", commissionStrict, strictHelp);

    std::vector<std::string> words(argv + 1, argv + argc);
    std::optional<std::string> simulateText;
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
    if (busOption->count() > 0 && busPath.empty()) {
        return Refuse(std::string(NoBusPath));
    }
    if (simulateText && busOption->count() > 0) {
        return Refuse("--simulate excludes --bus");
    }
    if (countOption->count() > 0 && commissionCount < 1) {
        return Refuse("--count: N must be 1 or more");
    }

    const bool onBus = busOption->count() > 0;
    std::optional<int> namedAddress;
    if (addressOption->count() > 0) {
        if (!onBus) {
            return Refuse("--address needs --bus: the USB adapter's bus holds the gateway alone");
        }
        std::string why;
        namedAddress = ParseBusAddress(addressText, why);
        if (!namedAddress) {
            return Refuse(why);
        }
    }
    const bool writes =
        (app.got_subcommand(write) && !writeRequest.dryRun) || app.got_subcommand(commission);
    const WriteConsent consent =
        ConsentToWrite(onBus, namedAddress.has_value(), yes, writes, isatty(STDIN_FILENO) == 1);
    if (consent == WriteConsent::Refused) {
        return Refuse(
            "on a shared bus the device the scan finds may not be the gateway, and "
            "there is no terminal to ask; name it with --address=0xNN or agree with -y");
    }

    std::optional<SimSetup> setup;
    if (simulateText) {
        std::string why;
        setup = ParseSimSetup(*simulateText, why);
        if (!setup) {
            return Refuse("bad --simulate setup: " + why);
        }
    }
    Driver driver = ChooseDriver(ToolDriverRequest(setup, busPath), trace);
    // A script's JSON reads the same on every machine: mode names follow the locale in text only.
    Context context{driver.adapter(),
                    [&driver] { return driver.AttachedAdapters(); },
                    [&driver] { driver.Watch().Wait(LongestDeviceWait); },
                    std::cout,
                    std::cerr,
                    json,
                    json ? LanguageEnglish : LanguageFromEnvironment(),
                    ToolScanRange(onBus, namedAddress),
                    {},
                    &stopRequested};
    CatchStopSignals();
    if (consent == WriteConsent::Ask) {
        context.confirmWrite = [&busPath](int address) {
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

    ExitCode code = ExitCode::Usage;
    if (app.got_subcommand("list")) {
        code = ListAdapters(context);
    } else if (app.got_subcommand("scan")) {
        code = ScanGateway(context);
    } else if (app.got_subcommand(read)) {
        if (saveOption->count() > 0 && saveTo.empty()) {
            std::cerr << "tmv14ctl: --save needs a file name\n";
            return static_cast<int>(ExitCode::Usage);
        }
        code = ReadGateway(context, saveOption->count() > 0
                                        ? std::optional<std::filesystem::path>(saveTo)
                                        : std::nullopt);
    } else if (app.got_subcommand(write)) {
        if (writeFileOption->count() == 0 && writeF1Option->count() == 0) {
            std::cerr << "tmv14ctl: write needs FILE.cfg or --f1 SETTINGS\n";
            return static_cast<int>(ExitCode::Usage);
        }
        if (writeFileOption->count() > 0) {
            writeRequest.file = writeFile;
        } else {
            writeRequest.function1Form = writeF1;
            if (writeF2Option->count() > 0) {
                writeRequest.function2Form = writeF2;
            }
        }
        code = WriteGateway(context, writeRequest);
    } else if (app.got_subcommand(verify)) {
        code = VerifyGateway(context, verifyFile);
    } else if (app.got_subcommand(decode)) {
        code = DecodeBytes(context, decodeBytes);
    } else if (app.got_subcommand(encode)) {
        code = EncodeForms(context, encodeF1,
                           encodeF2Option->count() > 0 ? std::optional(encodeF2) : std::nullopt);
    } else if (app.got_subcommand(commission)) {
        code = Commission(context, commissionFile,
                          countOption->count() > 0 ? std::optional(commissionCount) : std::nullopt,
                          commissionStrict);
    }
    return static_cast<int>(code);
}

}  // namespace

int RunTool(int argc, char** argv) {
    return CheckOutput(RunCommand(argc, argv));
}

}  // namespace tmv14::cli

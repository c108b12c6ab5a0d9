/*
 * Turns the process arguments into a running dialog and an exit code. RunProgram leads: it parses
 * the arguments before QApplication exists, so help, version and bad values are answered without a
 * display. An unknown option may belong to Qt, so when a display is given its verdict waits until
 * QApplication has taken out its own options and the rest is parsed again. The resulting
 * CommandLine goes to InitInstance, which has ChooseAdapter build the driver and then runs the
 * dialog on it. A file-wide message handler pointer is shared between RunProgram and
 * NoDisplayHandler while QApplication is being constructed.
 */
#include "app/application.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "model/terminal_text.h"
#include "tmv14/adapter_vendor.h"
#include "tmv14/version.h"
#include "ui/dialog/main_dialog.h"
#include "ui/images.h"
#include "ui/localization.h"
#include "ui/ui_trace.h"
#include "ui/widgets/accessible_widgets.h"

namespace tmv14 {
namespace {

constexpr char ProgramName[] = "tmv14-configurator";
constexpr int ExitBadCommandLine = 2;

// The argument as the user typed it, for an error message.
std::string Shown(const QString& argument) {
    std::string shown = "'";
    shown += EscapeArgumentForTerminal(argument.toStdString());
    shown += '\'';
    return shown;
}

// The first argument that names one of `unknownNames`, as typed (without a value).
QString FirstUnknown(const QStringList& arguments, const QStringList& unknownNames) {
    for (const QString& argument : arguments) {
        // Everything after a bare "--" is positional, so no unknown option can be found there.
        if (argument == QLatin1String("--")) {
            break;
        }
        if (!argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        // The parser reports names without dashes or value, so both are stripped before comparing:
        // "--foo=3" gives typed "--foo" and name "foo", and "--foo" is returned.
        const QString typed = argument.section(QLatin1Char('='), 0, 0);
        QString name = typed;
        while (name.startsWith(QLatin1Char('-'))) {
            name.remove(0, 1);
        }
        if (unknownNames.contains(name)) {
            return typed;
        }
    }
    // With no match among the arguments, the parser's own dashless name is shown, or an empty
    // string if the list is empty.
    return unknownNames.value(0);
}

// Whether QApplication can start: without a display it ends the process, so an error in
// the command line must be told before.
bool DisplayGiven(int argc, char** argv) {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        // A variable that is set but empty counts as not given, just like an unset one.
        if (!qEnvironmentVariableIsEmpty(variable)) {
            return true;
        }
    }
    for (int i = 1; i < argc; ++i) {
        // As a string_view the argument is compared by its characters; two char pointers would be
        // compared by address.
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") {
            return true;
        }
    }
    return false;
}

constexpr int ExitNoDisplay = 3;

void PrintNoDisplay() {
    std::fprintf(stderr,
                 "%s: no display found: neither DISPLAY nor WAYLAND_DISPLAY names one that can "
                 "be reached.\n"
                 "Start it from a desktop session, or try it without a screen:\n"
                 "  %s --simulate -platform offscreen     (no window is shown)\n"
                 "  xvfb-run %s --simulate                (a virtual X server)\n",
                 ProgramName, ProgramName, ProgramName);
}

// Null until RunProgram stores the handler it displaced, so NoDisplayHandler tests it before
// passing a message on.
QtMessageHandler previousHandler = nullptr;

// Qt ends a program whose display cannot be opened with advice to reinstall it; the real
// reason is said instead.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        PrintNoDisplay();
        // Qt aborts the process once a handler returns from a fatal message, so this must not
        // return. _Exit leaves at once with the exit code, running no destructors or atexit
        // functions on the half-built application.
        std::_Exit(ExitNoDisplay);
    }
    if (previousHandler) {
        previousHandler(type, context, text);
    }
}

// "--bus" as Qt names the option: without its dashes.
QString OptionName(std::string_view option) {
    // The option must have at least two characters, or substr throws. The length is passed because
    // a string_view need not end in a null character: "--bus" has 5 characters, so 3 are taken
    // from the third on.
    return QString::fromLatin1(option.substr(2).data(), static_cast<qsizetype>(option.size() - 2));
}

// Whether `argument` is an option whose value is optional, given without one.
bool OptionalValueAlone(const QString& argument) {
    for (const ConnectionKind& kind : ConnectionKinds()) {
        // The whole argument must match, so an option already written with '=' is not counted as
        // alone.
        if (kind.valueOptional &&
            argument ==
                QLatin1String(kind.option.data(), static_cast<qsizetype>(kind.option.size()))) {
            return true;
        }
    }
    return false;
}

// The usage text's lines, as a terminal of 80 columns shows them.
constexpr std::size_t UsageWidth = 80;

// `synopsis` in the option column of the usage text.
std::string OptionColumn(const std::string& synopsis) {
    // Pads a synopsis of up to 19 characters to 21 in all: "--address=0xNN" has 14, so 2 + 14 + 5.
    // A longer one gets no padding; the comparison also keeps the unsigned subtraction from
    // wrapping.
    constexpr std::size_t Width = 20;
    return "  " + synopsis +
           std::string(synopsis.size() < Width ? Width - synopsis.size() - 1 : 0, ' ');
}

// `error` is printed as it is, so the caller must have escaped any user text in it.
int Refuse(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s", ProgramName, error.c_str(), Usage().c_str());
    return ExitBadCommandLine;
}

// --help or --version.
int Inform(const CommandLine& commandLine) {
    // Help wins when both options are given.
    if (commandLine.help) {
        std::fputs(Usage().c_str(), stdout);
    } else {
        std::printf("%s %s\n", ProgramName, Version::Full);
    }
    return 0;
}

}  // namespace

std::string EscapeArgumentForTerminal(std::string_view text, std::size_t maxCharacters) {
    // Decoded as Qt decodes the arguments, so a byte that is no UTF-8 shows as U+FFFD.
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return EscapeForTerminal(decoded.toStdString(), maxCharacters);
}

// Uses the parser's parse(), which reports failure to the caller, where process() would end the
// program. It needs no application object, so RunProgram can call it both before and after
// creating QApplication. On success `error` is left untouched.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error, CommandLineFault* fault) {
    CommandLineFault ignored;
    // Callers that pass no `fault` get a local one, so the code below can assign it without
    // testing for null.
    CommandLineFault& why = fault ? *fault : ignored;
    why = CommandLineFault::None;

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, {});
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, {});
    const QCommandLineOption trace(QStringLiteral("trace"), {});
    const QCommandLineOption address(OptionName(AddressOption), {}, QStringLiteral("ADDRESS"));
    QCommandLineParser parser;
    // Single-dash words are whole names, as Qt's own -platform and -style are.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({help, version, trace, address});
    std::vector<std::pair<std::string_view, QCommandLineOption>> kindOptions;
    for (const ConnectionKind& kind : ConnectionKinds()) {
        // A kind without an option cannot be typed, and its empty name would make OptionName
        // throw.
        if (!kind.option.empty()) {
            kindOptions.emplace_back(kind.option, QCommandLineOption(OptionName(kind.option), {},
                                                                     QStringLiteral("VALUE")));
            parser.addOption(kindOptions.back().second);
        }
    }

    // Kept as typed for error messages; the parser gets the adjusted copy below.
    QStringList given;
    for (const std::string& argument : arguments) {
        given << QString::fromStdString(argument);
    }
    // An optional value comes only after '=': the option alone takes the default.
    QStringList parsed{QString::fromLatin1(ProgramName)};
    for (const QString& argument : given) {
        // The added '=' gives the option an empty value. Without it the parser would take the next
        // argument as the value, and a file name following the option would be swallowed.
        parsed << (OptionalValueAlone(argument) ? argument + u'=' : argument);
    }

    if (!parser.parse(parsed)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Unknown names take precedence over other parse errors, because they may be Qt's and
        // RunProgram can then try again. Other errors, such as a missing value, are final.
        if (!unknown.isEmpty()) {
            why = CommandLineFault::Unknown;
            error = "unknown option " + Shown(FirstUnknown(given, unknown));
        } else {
            why = CommandLineFault::BadValue;
            error = EscapeArgumentForTerminal(parser.errorText().toStdString());
        }
        return std::nullopt;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        // The second positional argument is the one too many. As Unknown, it is refused by the
        // second parse when a display is given, and at once otherwise.
        why = CommandLineFault::Unknown;
        error = "unexpected argument " + Shown(files[1]) + ": one configuration file at most";
        return std::nullopt;
    }

    CommandLine commandLine;
    if (!files.isEmpty()) {
        commandLine.file = files.first().toStdString();
    }
    commandLine.help = parser.isSet(help);
    commandLine.version = parser.isSet(version);
    commandLine.trace = parser.isSet(trace);
    ConnectionWords words;
    for (const auto& [name, option] : kindOptions) {
        if (parser.isSet(option)) {
            // Every kind that was given is collected, so ChooseConnection sees them together. For
            // a repeated option value() returns the last one: "--bus=1 --bus=2" gives 2.
            words.kinds.emplace(name, parser.value(option).toStdString());
        }
    }
    if (parser.isSet(address)) {
        words.address = parser.value(address).toStdString();
    }
    std::string reason;
    // Runs even when help or version was asked for, so an unusable connection beside --help is
    // refused.
    const auto connection = ChooseConnection(words, reason);
    if (!connection) {
        why = CommandLineFault::BadValue;
        error = EscapeArgumentForTerminal(reason);
        return std::nullopt;
    }
    commandLine.connection = *connection;
    return commandLine;
}

std::string Usage() {
    std::string kinds;
    std::string kindLines;
    // Walks the same table as ParseCommandLine, so the options shown and the options accepted stay
    // in step.
    for (const ConnectionKind& kind : ConnectionKinds()) {
        if (kind.option.empty()) {
            continue;
        }
        const std::string synopsis = OptionSynopsis(kind);
        kinds += (kinds.empty() ? "" : " | ") + synopsis;
        kindLines += HelpLine(OptionColumn(synopsis), kind.help, UsageWidth);
    }
    return "Usage: tmv14-configurator [" + kinds + " [--address=0xNN]]\n" +
           "                          [--trace] [Qt options] [FILE.cfg]\n"
           "Sets up the two push-button inputs of a TMV14 DALI gateway through a USB-to-I2C\n"
           "adapter. FILE.cfg, when given, is opened as Open Config opens it.\n\n" +
           kindLines +
           HelpLine(OptionColumn("--address=0xNN"),
                    "with --bus: the gateway's 7-bit address (" + RangeText(RegularAddresses) +
                        "); only it is probed, and Write asks nothing",
                    UsageWidth) +
           "  --trace             write every adapter report and reply to stderr, in hex\n"
           "  -h, --help          show this text\n"
           "  -v, --version       show the version\n"
           "Qt's own options work as in every Qt program, e.g. -platform NAME, -style NAME,\n"
           "-reverse.\n\n" +
           SimSetupHelp() +
           "Example: --simulate=product=3A73,devices=10+50,fault=corrupt-readback\n";
}

AdapterChoice ChooseAdapter(const CommandLine& commandLine, std::ostream& trace) {
    // Without --trace the stream pointer is null.
    AdapterChoice choice{
        OpenConnection(commandLine.connection,
                       {ConfiguredAdapterVendorId, commandLine.trace ? &trace : nullptr,
                        [](const std::string& problem) {
                            std::fprintf(stderr, "tmv14-configurator: %s\n", problem.c_str());
                        }}),
        nullptr};
    // Made second because it is built from the driver's Watch(). AdapterChoice declares the driver
    // first, so the device-change source is destroyed before it.
    choice.deviceChanges = std::make_unique<WatchedDeviceChanges>(choice.driver.Watch());
    return choice;
}

VUZ36AvadororodUvu::VUZ36AvadororodUvu(CommandLine commandLine)
    : commandLine_(std::move(commandLine)) {}

bool VUZ36AvadororodUvu::InitInstance() {
    QApplication::setWindowIcon(LoadApplicationIcon());
    InstallAccessibleWidgets();
    // Declared before the dialog, so the adapter and device changes it is given by reference
    // outlive it.
    AdapterChoice choice = ChooseAdapter(commandLine_, std::cerr);
    VER36UvadariradAza dialog(choice.adapter(), *choice.deviceChanges);
    dialog.SetConnection(commandLine_.connection);
    if (commandLine_.file) {
        // Once the window is up, so a refusal's box has it to stand on.
        const QString file = QString::fromStdString(*commandLine_.file);
        QMetaObject::invokeMethod(
            &dialog, [&dialog, file] { dialog.OpenConfigFile(file); }, Qt::QueuedConnection);
    }
    StartUiTraceIfAsked();
    // Blocks in its own event loop, which also delivers the queued OpenConfigFile call.
    dialog.exec();
    return false;
}

int RunProgram(int argc, char** argv) {
    std::string error;
    auto fault = CommandLineFault::None;
    auto commandLine =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error, &fault);
    // Answered without a display. An unknown option may still be one of Qt's, which only
    // QApplication takes out; with no display to start on, none of them matters.
    if (!commandLine && (fault == CommandLineFault::BadValue || !DisplayGiven(argc, argv))) {
        return Refuse(error);
    }
    if (commandLine && (commandLine->help || commandLine->version)) {
        return Inform(*commandLine);
    }
    if (!DisplayGiven(argc, argv)) {
        PrintNoDisplay();
        return ExitNoDisplay;
    }
    // The handler is in place only while QApplication is constructed, so a later fatal message is
    // not reported as a missing display.
    previousHandler = qInstallMessageHandler(NoDisplayHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    LoadToolkitTranslations();
    // If the first parse succeeded, no Qt option was present and its result stands. Otherwise
    // arguments() now lacks the options Qt took, and mid(1) drops the program name.
    if (!commandLine) {
        std::vector<std::string> rest;
        for (const QString& argument : QCoreApplication::arguments().mid(1)) {
            rest.push_back(argument.toStdString());
        }
        // No fault kind is asked for, since any error left now is final.
        commandLine = ParseCommandLine(rest, error);
        if (!commandLine) {
            return Refuse(error);
        }
        // Reached by "-platform offscreen --help", for example: the first parse failed on
        // -platform, so help could not be answered earlier.
        if (commandLine->help || commandLine->version) {
            return Inform(*commandLine);
        }
    }
    QApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(Version::Full));
    // Wayland shells find the icon through the desktop entry of this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProgramName));
    // The temporary lives until InitInstance returns, which is after the dialog has closed.
    VUZ36AvadororodUvu(*commandLine).InitInstance();
    return 0;
}

}  // namespace tmv14

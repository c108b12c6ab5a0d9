/*
 * Tests the configurator's command line on two levels. Some tests call the parser, the escaping
 * and the adapter choice directly in this process. The others start the built program as a child
 * process and judge its exit code, its output or the fact that it keeps running. Most tests are
 * driven by tables of rows, and those that start the program expect it in the directory of the
 * test executable. No display is needed, because each child gets an offscreen platform, ends early
 * or is meant to find no display.
 */
#include <QProcess>
#include <QtTest>
#include <sstream>

#include "app/application.h"
#include "link/connect.h"
#include "link/sim_adapter.h"
#include "link/trace_adapter.h"
#include "tmv14/version.h"

using namespace tmv14;

// Qt Test runs the private slots as tests. A slot ending in _data is no test itself: it fills the
// table for the slot of the same name, which then runs once for each row.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseFile_data();
    void parseFile();
    void parseBus_data();
    void parseBus();
    void escapeForTerminal_data();
    void escapeForTerminal();
    void traceWrapsTheDriverOnlyWhenAsked();
    void programExitCodes_data();
    void programExitCodes();
    void echoedArgumentsAreEscapedAndCut();
    void refusedWithoutADisplay();
    void noDisplaySaidPlainly_data();
    void noDisplaySaidPlainly();
    void qtOptionsAreAccepted_data();
    void qtOptionsAreAccepted();
};

namespace {

QString ProgramPath() {
    return QCoreApplication::applicationDirPath() + "/tmv14-configurator";
}

}  // namespace

void TestCommandLine::parse_data() {
    // The columns must have the types that parse() fetches. In rows with a fault, the columns
    // after it are fillers, since parse() reads them only for a valid command line.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("fault");  // CommandLineFault
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<int>("adapters");
    QTest::addColumn<bool>("trace");
    QTest::addColumn<QString>("flag");  // "help", "version" or empty
    using enum CommandLineFault;
    // Without --simulate no simulation is set at all; the 0 adapters in such rows are not
    // compared.
    QTest::newRow("hardware") << QStringList{} << int(None) << false << 0 << false << "";
    QTest::newRow("simulate") << QStringList{"--simulate"} << int(None) << true << 1 << false << "";
    QTest::newRow("simulate with setup") << QStringList{"--simulate=adapters=2,devices=none"}
                                         << int(None) << true << 2 << false << "";
    // An empty setup is accepted and gives one adapter, like a bare --simulate.
    QTest::newRow("empty setup") << QStringList{"--simulate="} << int(None) << true << 1 << false
                                 << "";
    QTest::newRow("trace and simulate")
        << QStringList{"--trace", "--simulate"} << int(None) << true << 1 << true << "";
    QTest::newRow("simulate before trace")  // a bare --simulate never takes the next argument
        << QStringList{"--simulate", "--trace"} << int(None) << true << 1 << true << "";
    QTest::newRow("help") << QStringList{"--help"} << int(None) << false << 0 << false << "help";
    QTest::newRow("h") << QStringList{"-h"} << int(None) << false << 0 << false << "help";
    QTest::newRow("version") << QStringList{"--version"} << int(None) << false << 0 << false
                             << "version";
    QTest::newRow("v") << QStringList{"-v"} << int(None) << false << 0 << false << "version";
    // The option is known and only its value is refused, hence BadValue and not Unknown.
    QTest::newRow("bad setup") << QStringList{"--simulate=adapters=9"} << int(BadValue) << false
                               << 0 << false << "";
    QTest::newRow("value on a flag")
        << QStringList{"--trace=on"} << int(BadValue) << false << 0 << false << "";
    // This name merely begins with --simulate, so the row shows that names are matched whole.
    QTest::newRow("unknown option")
        << QStringList{"--simulated"} << int(Unknown) << false << 0 << false << "";
    // One file may be named; a second one is refused as Unknown.
    QTest::newRow("two files") << QStringList{"a.cfg", "b.cfg"} << int(Unknown) << false << 0
                               << false << "";
    // Qt takes these out before the final parse; until then they are unknown.
    QTest::newRow("Qt option") << QStringList{"-platform", "offscreen"} << int(Unknown) << false
                               << 0 << false << "";
}

void TestCommandLine::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, fault);
    QFETCH(bool, simulated);
    QFETCH(int, adapters);
    QFETCH(bool, trace);
    QFETCH(QString, flag);
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    std::string error;
    // Starts with a value that valid rows do not expect, so a None afterwards proves that the
    // parser wrote it.
    auto why = CommandLineFault::BadValue;
    const auto commandLine = ParseCommandLine(args, error, &why);
    const bool valid = fault == int(CommandLineFault::None);
    QCOMPARE(int(why), fault);
    QCOMPARE(commandLine.has_value(), valid);
    // The fault, the missing result and the error text must agree: a message is there exactly when
    // the parse failed.
    QCOMPARE(error.empty(), valid);
    // A failed QCOMPARE leaves the function, so the result surely holds a value when it is read
    // here.
    if (valid) {
        QCOMPARE(commandLine->connection.simulation.has_value(), simulated);
        if (simulated)
            QCOMPARE(commandLine->connection.simulation->adapterCount, adapters);
        QCOMPARE(commandLine->trace, trace);
        QCOMPARE(commandLine->help, flag == "help");
        QCOMPARE(commandLine->version, flag == "version");
    }
}

// The connection options reach their rules as typed; the rules themselves are the link's.
void TestCommandLine::parseFile_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    // A null QString means that no file is expected; parseFile() tests isNull, so an empty but
    // non-null string would expect one.
    QTest::newRow("none") << QStringList{"--simulate"} << QString();
    QTest::newRow("after options")
        << QStringList{"--simulate", "--trace", "office.cfg"} << "office.cfg";
    // A blank and an umlaut in the path must come through unchanged.
    QTest::newRow("before options")
        << QStringList{"/home/a b/Büro.cfg", "--simulate"} << "/home/a b/Büro.cfg";
    // A bare --simulate never takes the next argument: that is the file.
    QTest::newRow("setup after a space") << QStringList{"--simulate", "adapters=2"} << "adapters=2";
    // After "--" a leading dash no longer makes an option.
    QTest::newRow("dash after --") << QStringList{"--", "-odd.cfg"} << "-odd.cfg";
}

void TestCommandLine::parseFile() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    std::string error;
    const auto commandLine = ParseCommandLine(args, error);
    // All rows of this table are valid command lines, so a refusal fails the test and shows the
    // parser's own message.
    QVERIFY2(commandLine, error.c_str());
    QCOMPARE(commandLine->file.has_value(), !file.isNull());
    if (commandLine->file)
        QCOMPARE(QString::fromStdString(*commandLine->file), file);
}

void TestCommandLine::parseBus_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("bus");
    QTest::addColumn<int>("address");  // -1: none named
    // The whole message, or empty for a row that must be accepted.
    QTest::addColumn<QString>("error");
    QTest::newRow("hardware") << QStringList{} << QString() << -1 << QString();
    QTest::newRow("bus with trace")
        << QStringList{"--trace", "--bus=/dev/i2c-3"} << "/dev/i2c-3" << -1 << QString();
    // In a simulation the bus path is part of the setup, yet it must arrive in the same sharedBus
    // field as with --bus. 0x77 is the highest address allowed, and the last row tries 0x78, one
    // past it.
    QTest::newRow("simulated bus and address")
        << QStringList{"--simulate=bus=/dev/i2c-1", "--address=0x77"} << "/dev/i2c-1" << 0x77
        << QString();
    QTest::newRow("bus without a path")
        << QStringList{"--bus="} << QString() << -1
        << "--bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1";
    QTest::newRow("bus and simulate") << QStringList{"--bus=/dev/i2c-3", "--simulate"} << QString()
                                      << -1 << "--simulate excludes --bus";
    QTest::newRow("address past the range")
        << QStringList{"--bus=/dev/i2c-3", "--address=0x78"} << QString() << -1
        << "--address: 0x78 is outside 0x08 to 0x77, the addresses a device may use";
}

void TestCommandLine::parseBus() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, bus);
    QFETCH(int, address);
    QFETCH(QString, error);
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    std::string refusal;
    // Starts as None, the opposite of parse(), because here BadValue is the result to be proved.
    auto why = CommandLineFault::None;
    const auto commandLine = ParseCommandLine(args, refusal, &why);
    // Compared in full, so a change to the wording of a message has to be made in the table too.
    QCOMPARE(QString::fromStdString(refusal), error);
    QCOMPARE(commandLine.has_value(), error.isEmpty());
    if (!commandLine) {
        QCOMPARE(why, CommandLineFault::BadValue);
        return;
    }
    const ConnectionChoice& connection = commandLine->connection;
    QCOMPARE(QString::fromStdString(connection.sharedBus.value_or("")), bus);
    // An address that was not given turns into -1, the table's mark for none.
    QCOMPARE(connection.address.value_or(I2cAddress(-1)).Value(), address);
}

void TestCommandLine::escapeForTerminal_data() {
    // Bytes rather than a QString, because one row is not valid UTF-8.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("adapters=9") << "adapters=9";
    QTest::newRow("umlaut kept") << QByteArray("Ger\xc3\xa4t") << QString::fromUtf8("Gerät");
    QTest::newRow("terminal escape") << QByteArray("\x1b[2J\x07x") << "\\x1b[2J\\x07x";
    QTest::newRow("newline and delete") << QByteArray("a\nb\x7f") << "a\\x0ab\\x7f";
    // The literal is split because a hex escape takes every hex digit that follows, and "31m"
    // starts with two. The bytes C2 9B are the single character U+009B, so they give one escape
    // and not two.
    QTest::newRow("C1 control") << QByteArray(
                                       "\xc2\x9b"
                                       "31m")
                                << "\\x9b31m";
    // Split for the same reason: a, b and c are hex digits. E2 80 AE decodes to U+202E, which is
    // above 0xFF and so takes the braced form.
    QTest::newRow("right-to-left override") << QByteArray(
                                                   "\xe2\x80\xae"
                                                   "abc")
                                            << "\\u{202e}abc";
    // The row expects the replacement character U+FFFD, where EscapeForTerminal would write \xff.
    QTest::newRow("invalid UTF-8") << QByteArray("a\xff") << QString::fromUtf8("a\uFFFD");
    // The limit is 120 characters: 130 are cut and get the dots, while exactly 120 stay whole.
    QTest::newRow("cut") << QByteArray(130, 'x') << QString(120, 'x') + "...";
    QTest::newRow("exactly the limit") << QByteArray(120, 'y') << QString(120, 'y');
}

void TestCommandLine::escapeForTerminal() {
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    QCOMPARE(QString::fromStdString(EscapeArgumentForTerminal(text.toStdString())), shown);
}

void TestCommandLine::traceWrapsTheDriverOnlyWhenAsked() {
    std::string error;
    auto commandLine = ParseCommandLine({"--simulate"}, error);
    QVERIFY2(commandLine, error.c_str());
    std::ostringstream trace;
    {
        // The block ends the plain choice before the traced one is made.
        AdapterChoice plain = ChooseAdapter(*commandLine, trace);
        // The cast looks at the adapter's real type: without the option it is the simulator
        // itself, with no wrapper around it.
        QVERIFY(dynamic_cast<SimAdapter*>(&plain.adapter()));
        QCOMPARE(ConnectGateway(plain.adapter()).outcome, ConnectOutcome::Connected);
        // Checked after a full connection, so the silence does not come from a lack of traffic.
        QVERIFY(trace.str().empty());
    }
    // Setting the flag on the parsed result keeps everything else equal between the two halves of
    // the test.
    commandLine->trace = true;
    AdapterChoice traced = ChooseAdapter(*commandLine, trace);
    QVERIFY(dynamic_cast<TracingAdapter*>(&traced.adapter()));
    const ConnectResult result = ConnectGateway(traced.adapter());
    QCOMPARE(result.outcome, ConnectOutcome::Connected);
    std::ostringstream handle;
    // How a pointer prints depends on the standard library, so the expected text is made with a
    // stream instead of being written out.
    handle << static_cast<const void*>(result.handle);
    const QString text = QString::fromStdString(trace.str());
    // The probe of the gateway at 0x10 and its acknowledging reply, with the handle.
    QVERIFY2(text.contains(QString::fromStdString("handle " + handle.str() +
                                                  " write pipe 1 8/8: 03 02 21 00 00 00 00 00")),
             qPrintable(text));
    // Only the start of the reply is compared, leaving its later bytes open.
    QVERIFY2(text.contains(" read pipe 1 8/8: 03 02 "), qPrintable(text));
}

void TestCommandLine::programExitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // A part of the output is enough; programExitCodes() searches for it with contains.
    QTest::addColumn<QString>("output");  // expected in stdout + stderr
    QTest::newRow("help") << QStringList{"--help"} << 0 << "product=HEX";
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << QString("tmv14-configurator %1\n").arg(Version::Full);
    QTest::newRow("bad setup") << QStringList{"--simulate=fault=melt"} << 2
                               << "bad --simulate setup: bad setting 'fault=melt'";
    QTest::newRow("binary junk") << QStringList{QString::fromLatin1("--simulate=\x01\x7f,==,")} << 2
                                 << "bad --simulate setup";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << "unknown option '--bogus'";
    // Qt removes its own -platform option and the argument after it, so the message must name the
    // misspelt one that is left.
    QTest::newRow("unknown beside a Qt option")
        << QStringList{"-platform", "offscreen", "-platfrom"} << 2 << "unknown option '-platfrom'";
    QTest::newRow("version beside a Qt option")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << "tmv14-configurator";
}

void TestCommandLine::programExitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QProcess program;
    program.start(ProgramPath(), arguments);
    // A program that hangs fails the test after ten seconds instead of blocking the run.
    QVERIFY(program.waitForFinished(10000));
    // Comes before the exit code, which means nothing after a crash.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // The streams are joined, so a row does not depend on which of them carries the text.
    const QString text =
        QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
    // Every refusal with code 2 must also print the usage.
    if (exitCode == 2)
        QVERIFY2(text.contains("Usage: tmv14-configurator"), qPrintable(text));
}

void TestCommandLine::echoedArgumentsAreEscapedAndCut() {
    const QByteArray huge(131000, 'A');  // just under the kernel's limit for one argument
    // Control sequences and an oversized text are each tried twice, as an unknown option and
    // inside a --simulate setup, because each way echoes the argument in a message of its own.
    for (const QByteArray& argument :
         {QByteArray("--\x1b]0;owned\x07\x1b[2J"), QByteArray("--simulate=\x1b[31m=1"), "--" + huge,
          "--simulate=devices=" + huge}) {
        QProcess program;
        program.start(ProgramPath(), {QString::fromLatin1(argument)});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 2);
        const QByteArray error = program.readAllStandardError();
        const QByteArray firstLine = error.left(error.indexOf('\n'));
        // Searches the whole error output for raw escape and bell characters, not just its first
        // line.
        QVERIFY2(!error.contains('\x1b') && !error.contains('\x07'), error.constData());
        // An argument of 131000 bytes must still give a message of under 300; the failure text is
        // cut as well.
        QVERIFY2(firstLine.size() < 300, firstLine.left(300).constData());
    }
}

// Over a remote shell with no display: the reason, not Qt's failure to find one.
void TestCommandLine::refusedWithoutADisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go too, since a value such as offscreen would let the program do
    // without a display.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ProgramPath(), {"--bogus"});
    QVERIFY(program.waitForFinished(10000));
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Code 2 shows that the option was refused before a display was looked for; a missing display
    // gives 3.
    QCOMPARE(program.exitCode(), 2);
    // startsWith also rules out that anything was printed ahead of the message.
    QVERIFY2(error.startsWith("tmv14-configurator: unknown option '--bogus'\n"), qPrintable(error));
}

void TestCommandLine::noDisplaySaidPlainly_data() {
    QTest::addColumn<QString>("display");  // DISPLAY, or none
    QTest::newRow("no display named") << QString();
    // Here DISPLAY is set but no server is expected to answer, so a mere look at the variable
    // would not be enough to pass.
    QTest::newRow("a display that cannot be reached") << ":48611";
}

// Not Qt's abort with advice to reinstall, but what is missing and how to do without it.
void TestCommandLine::noDisplaySaidPlainly() {
    QFETCH(QString, display);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(variable);
    // The null string of the first row leaves DISPLAY unset.
    if (!display.isEmpty())
        environment.insert("DISPLAY", display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ProgramPath(), {"--simulate"});
    QVERIFY(program.waitForFinished(30000));
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Sets a missing display apart from a refused command line, which ends with 2.
    QCOMPARE(program.exitCode(), 3);
    QVERIFY2(error.contains("tmv14-configurator: no display found"), qPrintable(error));
    // The message has to offer a command line that works without a display.
    QVERIFY2(error.contains("--simulate -platform offscreen"), qPrintable(error));
    QVERIFY2(!error.contains("Reinstalling"), qPrintable(error));
}

void TestCommandLine::qtOptionsAreAccepted_data() {
    QTest::addColumn<QStringList>("arguments");
    // Each row asks for the offscreen platform, so the dialog can start on a machine without a
    // display.
    QTest::newRow("platform") << QStringList{"-platform", "offscreen", "--simulate"};
    QTest::newRow("style and reverse")
        << QStringList{"-platform", "offscreen", "-style", "fusion", "-reverse", "--simulate"};
    QTest::newRow("trace") << QStringList{"--trace", "--simulate", "-platform", "offscreen"};
}

// The program starts its dialog and keeps running instead of refusing the command line.
void TestCommandLine::qtOptionsAreAccepted() {
    QFETCH(QStringList, arguments);
    QProcess program;
    program.start(ProgramPath(), arguments);
    QVERIFY(program.waitForStarted(10000));
    // Running into this timeout is the success case, so each passing row takes about 1.5 seconds.
    const bool ended = program.waitForFinished(1500);
    const QString error = QString::fromUtf8(program.readAllStandardError());
    // If the program did end, its exit code and error output explain why.
    QVERIFY2(!ended, qPrintable(QString("exit %1: %2").arg(program.exitCode()).arg(error)));
    // The dialog would not close by itself. The wait that follows lets the process end before its
    // QProcess object is destroyed.
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(!error.contains("Usage"), qPrintable(error));
}

// Creates a QCoreApplication only, which is enough for QProcess and applicationDirPath. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"

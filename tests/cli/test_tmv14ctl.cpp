/*
 * Checks the tmv14ctl command line tool against a simulated gateway: its exit codes, what it
 * prints on each stream, its JSON, and the bytes that end up in registers 8 to 11. One group of
 * tests starts the built binary as a child process, through one helper or through a QProcess of
 * their own when a signal or a namespace is needed. The other group calls the command functions in
 * this process with a SimAdapter and a Context, so that questions, waits and sent reports can be
 * counted. Data functions supply rows to the test of the same name, and placeholders in the rows
 * become real paths just before the run. Two tests also put the same file through the dialog,
 * which ties the tool's bytes to the dialog's.
 */
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands/command.h"
#include "cli/commands/list.h"
#include "cli/commands/write.h"
#include "cli/commission.h"
#include "cli/shared_bus.h"
#include "link/connection_options.h"
#include "link/reports.h"
#include "link/sim_adapter.h"
#include "support/offscreen_test_main.h"
#include "support/relative_names.h"
#include "ui/dialog/dialog_fixture.h"
#include "ui/message_boxes.h"
#include "ui/widgets/file_dialog.h"

using namespace tmv14;
using nlohmann::json;

namespace {

// The default of -1 marks a run without a usable exit code: the child did not start, did not end
// in time or crashed. No row expects -1, so such a run fails its comparison.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built tmv14ctl with `arguments` in `workingFolder` (else the test's own); `environment`
// entries NAME=VALUE are set. With `outputFile`, standard output goes there.
Run Tmv14ctl(const QStringList& arguments, const QStringList& environment = {},
             const QString& workingFolder = {}, const QString& outputFile = {}) {
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    // Redirected output never passes through the pipe, so `out` stays empty for such a run and
    // only `err` and the exit code can be checked.
    if (!outputFile.isEmpty()) {
        process.setStandardOutputFile(outputFile);
    }
    // The child inherits the test's environment except for the locale variables. Without this
    // removal the mode names it prints would depend on the locale of the machine that runs the
    // tests.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        env.remove(QString::fromLatin1(name));
    }
    // Splits at the first '=', so a value may hold further ones. "LC_ALL=" sets an empty value,
    // which is not the same as leaving the variable out. An entry must contain an '='.
    for (const QString& entry : environment) {
        const auto equals = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(equals), entry.mid(equals + 1));
    }
    process.setProcessEnvironment(env);
    // The tool is expected in the same folder as the test binary. Arguments go over as a list with
    // no shell between, so blanks, empty words and control characters reach the tool unchanged.
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tmv14ctl"), arguments);
    // A child that hangs must not hang the suite. After the kill it is waited for once more, so
    // that the QProcess is not destroyed while its child still runs.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // After a crash exitCode() means nothing, so the exit status is looked at first and a crash is
    // reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Puts `content` into the file at `path`, replacing what was there.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(content) == content.size();
}

// Takes exactly one JSON document. Malformed text, or a second document after the first, makes
// json::parse throw, so output with one document per line has to be split before it comes here.
json Parse(const QString& text) {
    return json::parse(text.toStdString());
}

// Function 1 goes to scene 3 for device 12: scene 3 in the high nibble over mode code 4 gives 34,
// and 12 * 2 gives 18. Function 2 jumps through scenes for group 5: scene 7 plus one over code 5
// gives 85, and 80 + 5 * 2 gives 8A.
const QByteArray ExampleFile =
    "[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\nscene=3\n"
    "[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\nmode=3\nscene=7\n";
// Must stay in step with ExampleFile. The same four bytes are also spelled out in rows and trace
// lines further down, so a change of the example reaches those too.
const QString ExampleBytes = QStringLiteral("34 18 85 8A");

}  // namespace

// Qt Test runs the private slots in the order declared here, after initTestCase. A slot ending in
// _data is not a test but fills the table for the slot without the suffix, which then runs once
// per row.
class TestTmv14ctl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void exitCodes_data();
    void exitCodes();
    void jsonParsesBack_data();
    void jsonParsesBack();
    void writeLoadsFileAsTheDialogDoes_data();
    void writeLoadsFileAsTheDialogDoes();
    void writeWithFormsKeepsFunction2();
    void dryRunSendsNoRegisterWrite();
    void encodeSaysWhatFunction2Is_data();
    void encodeSaysWhatFunction2Is();
    void readSaveOpensInTheDialog_data();
    void readSaveOpensInTheDialog();
    void namesRelativeToTheWorkingFolder_data();
    void namesRelativeToTheWorkingFolder();
    void germanModeNames_data();
    void germanModeNames();
    void commissionManyGateways();
    void commissionSixtyGateways();
    void commissionAfterAnUnplug();
    void commissionEndsOnSignal_data();
    void commissionEndsOnSignal();
    void signalsDuringTransfers_data();
    void signalsDuringTransfers();
    void helpListsExitCodes();
    void helpAndManualListTheCommands();
    void helpOptionColumn();
    void fullOutputFails_data();
    void fullOutputFails();
    void refusalsSayWhatIsWrong_data();
    void refusalsSayWhatIsWrong();
    void saveToReadOnlyMount();
    void listOnABusNamesBuses();
    void listShowsNoProductIdForABus();
    void jsonStaysEnglish_data();
    void jsonStaysEnglish();
    void valuesOutsideListsNamed_data();
    void valuesOutsideListsNamed();
    void consentToWrite_data();
    void consentToWrite();
    void answerAgrees_data();
    void answerAgrees();
    void writeAsksBeforeWriting_data();
    void writeAsksBeforeWriting();
    void commissionAsksOncePerDevice_data();
    void commissionAsksOncePerDevice();
    void commissionOnAFixedBus_data();
    void commissionOnAFixedBus();
    void commissionAfterTheBusNodeWent();

private:
    // Holds the files the tests write and is deleted with the test object. Tests share it, so a
    // test that writes here uses a file name of its own.
    QTemporaryDir folder_;
    // Path of the file with ExampleFile's content. It is set once in initTestCase and only read
    // afterwards.
    QString example_;
};

// If a check fails here, Qt Test skips the remaining tests, so they can rely on the example file
// being there. The file closes at the end of the function, before a child reads it.
void TestTmv14ctl::initTestCase() {
    QVERIFY(folder_.isValid());
    example_ = folder_.filePath(QStringLiteral("example.cfg"));
    QFile file(example_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ExampleFile);
}

void TestTmv14ctl::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // expected in standard output, or in errors when failing
    // Stands for the path of the example file. The test function replaces it wherever it occurs in
    // an argument.
    const QString example = QStringLiteral("EXAMPLE");
    QTest::newRow("list") << QStringList{"--simulate=product=3A73", "list"} << 0
                          << "product 0x3A73  vendor -  simulated:0  report size 64";
    QTest::newRow("scan") << QStringList{"scan", "--simulate=devices=7F"} << 0 << "0x7F";
    QTest::newRow("read") << QStringList{"--simulate=registers=54+86+03+14", "read"} << 0
                          << "Function 1: GO to scene, scene 5, group 3";
    QTest::newRow("write") << QStringList{"--simulate", "write", example} << 0
                           << "written and verified";
    QTest::newRow("strict write of a file inside its lists")
        << QStringList{"--simulate", "write", "--strict", example} << 0 << "written and verified";
    // The simulated gateway starts with exactly the example's bytes, so nothing differs. Without
    // `registers=` it starts with zeros, which is why the "verify differs" row reports 00 -> 34.
    QTest::newRow("verify equal") << QStringList{"--simulate=registers=34+18+85+8A", "verify",
                                                 example}
                                  << 0 << "the gateway holds the file's settings: 34 18 85 8A";
    // Bytes are hexadecimal, with or without 0x and in either case. 9E is group 15: 80 marks a
    // group and 15 * 2 = 30 is 1E.
    QTest::newRow("decode") << QStringList{"decode", "75", "FF", "0x06", "9e"} << 0
                            << "Function 2: DEADMAN 1-Button-Operation, group 15";
    QTest::newRow("encode") << QStringList{"encode", "--f1", "go-to-scene,scene=3,group=4", "--f2",
                                           "on-off-1,device=12"}
                            << 0 << "registers 8-11: 34 88 03 18";
    QTest::newRow("verify differs")
        << QStringList{"--simulate", "verify", example} << 1 << "register 8: 00 -> 34";
    // The write itself went through here, but the bytes read back are different. That is the
    // "differs" result, exit code 1, and not a failed transfer.
    QTest::newRow("write read back differs")
        << QStringList{"--simulate=fault=corrupt-readback", "write", example} << 1
        << "read back other bytes";
    QTest::newRow("bad form") << QStringList{"--simulate", "write", "--f1", "go-to-scene"} << 2
                              << "--f1: mode 'go-to-scene' needs scene=0..15";
    QTest::newRow("function 2 behind two buttons")
        << QStringList{"encode", "--f1", "dimming-2", "--f2", "on-off-1"} << 2
        << "Function 2 is unavailable";
    QTest::newRow("bad setup") << QStringList{"--simulate=fault=melt", "scan"} << 2
                               << "bad --simulate setup";
    // The empty expected text is contained in any output, so this row checks the exit code alone.
    QTest::newRow("decode three bytes") << QStringList{"decode", "1", "2", "3"} << 2 << "";
    // Read as hexadecimal, 100 is 256 and does not fit into a byte.
    QTest::newRow("decode no byte")
        << QStringList{"decode", "1", "2", "3", "100"} << 2 << "'100' is not a byte";
    QTest::newRow("write without settings")
        << QStringList{"--simulate", "write"} << 2 << "write needs FILE.cfg or --f1";
    QTest::newRow("no subcommand") << QStringList{"--simulate"} << 2 << "";
    QTest::newRow("unknown command")
        << QStringList{"--json", "raed", "--simulate"} << 2 << "unknown command 'raed'";
    QTest::newRow("unknown option") << QStringList{"--jsn"} << 2 << "unknown option '--jsn'";
    QTest::newRow("no adapter") << QStringList{"--simulate=adapters=0", "read"} << 3
                                << "no adapter found";
    // The path does not exist, so the row gives the same result whether or not the machine has I2C
    // buses.
    QTest::newRow("no bus node") << QStringList{"--bus=/nonexistent/i2c-9", "scan"} << 3
                                 << "/nonexistent/i2c-9: no such I2C bus node";
    QTest::newRow("bus and simulator") << QStringList{"--bus=/dev/i2c-1", "--simulate", "scan"} << 2
                                       << "--simulate excludes --bus";
    // With two adapters attached the tool does not pick one but stops with a code of its own,
    // different from "no adapter found".
    QTest::newRow("several adapters")
        << QStringList{"--simulate=adapters=2", "scan"} << 4 << "attach only one";
    QTest::newRow("no gateway") << QStringList{"--simulate=devices=none", "write", example} << 5
                                << "no gateway answered";
    // The next rows fail one stage each: the read (6), the sending of the write (7) and the
    // read-back after it (8). A caller can tell from the code whether anything may have been
    // written.
    QTest::newRow("read fails") << QStringList{"--simulate=fault=lost-reply", "read"} << 6
                                << "could not be read";
    QTest::newRow("write fails") << QStringList{"--simulate=fault=short-write", "write", example}
                                 << 7 << "not sent in full";
    QTest::newRow("read-back fails")
        << QStringList{"--simulate=fault=lost-readback", "write", example} << 8
        << "read-back after the write did not arrive";
    QTest::newRow("missing file") << QStringList{"--simulate", "verify", "/nonexistent/x.cfg"} << 9
                                  << "no such configuration file";
    QTest::newRow("not a configuration file")
        << QStringList{"--simulate", "write", "/etc/hostname"} << 9 << "not a configuration file";
    QTest::newRow("save fails") << QStringList{"--simulate", "read", "--save",
                                               "/nonexistent/folder/x.cfg"}
                                << 9 << "/nonexistent/folder/x.cfg: the folder does not exist";
    // After "--" nothing is taken for an option. Before the command the next word is still the
    // command, and after it "-x.cfg" is a file name.
    QTest::newRow("options ended before the command")
        << QStringList{"--simulate", "--", "scan"} << 0 << "0x10";
    QTest::newRow("options ended after the command")
        << QStringList{"--simulate", "verify", "--", "-x.cfg"} << 9
        << "-x.cfg: no such configuration file";
    QTest::newRow("save to an empty path")
        << QStringList{"--simulate", "read", "--save", ""} << 2 << "--save needs a file name";
    // Report 6 is the probe of address 5, answered late: no later probe takes its reply.
    QTest::newRow("late reply") << QStringList{"--simulate=devices=10,late=6", "scan"} << 0
                                << "0x10";
    // 0x3A70 with the gateway at 0x10: report 8 probes address 7, 18 points at the registers.
    QTest::newRow("unplugged during the scan") << QStringList{"--simulate=unplug=8", "read"} << 11
                                               << "tmv14ctl: the adapter was unplugged";
    // Report 17 is the probe that finds the gateway at 0x10, so losing the adapter at 18 falls
    // between the scan and the read.
    QTest::newRow("unplugged during the read")
        << QStringList{"--simulate=unplug=18", "read"} << 11 << "the adapter was unplugged";
    QTest::newRow("unplugged during the write")
        << QStringList{"--simulate=fault=unplug-on-write", "write", example} << 11
        << "the adapter was unplugged";
    QTest::newRow("commission of one adapter that stays")
        << QStringList{"--simulate", "commission", example, "--count", "1"} << 0
        << "1 gateway: 1 verified";
    // Exit code 10 says that the run itself went to its end but at least one gateway failed. The
    // summary on standard output has the details.
    QTest::newRow("commission with a failure")
        << QStringList{"--simulate=bench=ok+short-write", "commission", example, "--count", "2"}
        << 10 << "2 gateways: 1 verified, 1 write-failed";
}

// Checks one row: the exit code must match exactly, while the expected text only has to occur
// somewhere in the chosen stream.
void TestTmv14ctl::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    arguments.replaceInStrings(QStringLiteral("EXAMPLE"), example_);
    const Run run = Tmv14ctl(arguments);
    QVERIFY2(run.exitCode == exitCode,
             qPrintable(QStringLiteral("exit %1\n%2%3").arg(run.exitCode).arg(run.out, run.err)));
    // Codes 0 and 10 leave a result on standard output. For the others the message is looked for
    // on standard error, unless that is empty, as when verify finds a difference and reports it as
    // a result.
    const QString& stream =
        exitCode == 0 || exitCode == 10 || run.err.isEmpty() ? run.out : run.err;
    QVERIFY2(stream.contains(output), qPrintable(run.out + run.err));
}

void TestTmv14ctl::jsonParsesBack_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("pointer");  // a JSON pointer into the document
    QTest::addColumn<QString>("value");    // its value, dumped
    // 14960 is 0x3A70. JSON has no hexadecimal numbers, so ids, addresses and register bytes
    // appear in decimal throughout.
    QTest::newRow("list") << QStringList{"list"} << 0 << "/adapters/0/productId"
                          << "14960";
    QTest::newRow("scan") << QStringList{"scan"} << 0 << "/address"
                          << "16";
    // The same bytes as the setup's 54+86+03+14: 0x54 = 84, 0x86 = 134, 0x03 = 3, 0x14 = 20.
    QTest::newRow("read bytes") << QStringList{"read"} << 0 << "/registers/bytes"
                                << "[84,134,3,20]";
    QTest::newRow("read words") << QStringList{"read"} << 0 << "/registers/function1/form"
                                << "\"go-to-scene,scene=5,group=3\"";
    // Only the scene goes from 5 to 6, so register 8 goes from 54 to 64 and register 9 keeps 86
    // for group 3. Keys come out in alphabetical order because the json type sorts them.
    QTest::newRow("write changes")
        << QStringList{"write", "--f1", "go-to-scene,scene=6,group=3"} << 0 << "/changes"
        << R"([{"field":"register 8","new":"64","old":"54"},)"
           R"({"field":"Function 1 scene","new":"scene 6","old":"scene 5"}])";
    QTest::newRow("write outcome") << QStringList{"write", "EXAMPLE"} << 0 << "/outcome"
                                   << "\"verified\"";
    QTest::newRow("verify") << QStringList{"verify", "EXAMPLE"} << 1 << "/equal"
                            << "false";
    QTest::newRow("failure") << QStringList{"--simulate=adapters=0", "scan"} << 3 << "/error"
                             << "\"no adapter found\"";
    // Code 01 is a two-button mode that takes both inputs, so Function 2 is marked unused and not
    // decoded from its zeros.
    QTest::newRow("decode") << QStringList{"decode", "01", "FF", "00", "00"} << 0
                            << "/registers/function2/unused"
                            << "true";
    // The three reports in sending order: the write of 03 FF 02 84 from register 8 on, the setting
    // of the register to read from, and the request for four bytes. 20 is address 0x10 shifted
    // left by one for writing, 21 the same with the read bit set.
    QTest::newRow("dry run reports")
        << QStringList{"write", "--dry-run", "--f1", "on-off-1,all", "--f2", "dimming-1,group=2"}
        << 0 << "/reports"
        << R"(["02 C6 20 08 03 FF 02 84","02 C2 20 08 00 00 00 00","03 04 21 00 00 00 00 00"])";
}

// With --json a failure is reported in the document too. Standard error has to stay empty even for
// the row that exits with 3, and the exit code in the document must equal the real one.
void TestTmv14ctl::jsonParsesBack() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, pointer);
    QFETCH(QString, value);
    arguments.replaceInStrings(QStringLiteral("EXAMPLE"), example_);
    // Rows without a setup of their own get a gateway holding 54 86 03 14. The setup goes in front
    // of the command, while --json is added at the end, so both positions of an option are
    // covered.
    if (!arguments.first().startsWith(QStringLiteral("--simulate"))) {
        arguments.prepend(QStringLiteral("--simulate=registers=54+86+03+14"));
    }
    const Run run = Tmv14ctl(arguments << QStringLiteral("--json"));
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    const json document = Parse(run.out);
    QCOMPARE(document.at("exitCode").get<int>(), exitCode);
    // The value is compared as dumped text, so one string column covers numbers, strings, arrays
    // and booleans. at() throws if the pointer leads nowhere.
    QCOMPARE(QString::fromStdString(document.at(json::json_pointer(pointer.toStdString())).dump()),
             value);
}

void TestTmv14ctl::writeLoadsFileAsTheDialogDoes_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("the example") << ExampleFile << ExampleBytes;
    // Values outside a list select nothing: device -1 is 0xFE, scene -1 under GO to scene is 15.
    QTest::newRow("out of the lists")
        << QByteArray(
               "[switch_0]\naddress_type=1\naddress=64\nmode=4\nscene=16\n"
               "[switch_1]\naddress_type=2\ngroup=16\nmode=3\nscene=15\n")
        << "F4 FE 05 FE";
    // The scene key is read only for the scene modes.
    QTest::newRow("scene of another mode ignored")
        << QByteArray(
               "[switch_0]\naddress_type=0\nmode=2\nscene=9\n"
               "[switch_1]\naddress_type=3\nmode=0\nscene=9\n")
        << "02 FF 02 00";
    // The file sets mode 4 for Function 2, yet registers 10 and 11 stay 00: a two-button Function
    // 1 leaves no input for it.
    QTest::newRow("two buttons take both inputs")
        << QByteArray("[switch_0]\naddress_type=0\nmode=1\n[switch_1]\naddress_type=0\nmode=4\n")
        << "01 FF 00 00";
    // Scene 14 gives the upper bound 15, so F over code 5. Mode 5 is past the end of Function 2's
    // list and gives code 00, and the missing address type counts as 0, which is FF.
    QTest::newRow("jump upper bound is scene plus one")
        << QByteArray(
               "[switch_0]\naddress_type=2\ngroup=7\nmode=5\nscene=14\n"
               "[switch_1]\nmode=5\n")
        << "F5 8E 00 FF";
}

// The row's file goes first through the tool and then through the dialog. Both have to arrive at
// the same four bytes.
void TestTmv14ctl::writeLoadsFileAsTheDialogDoes() {
    QFETCH(QByteArray, file);
    QFETCH(QString, bytes);
    const QString path = folder_.filePath(QStringLiteral("load.cfg"));
    QVERIFY(WriteFile(path, file));
    const Run run = Tmv14ctl({"--simulate", "--json", "write", path});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromStdString(Parse(run.out)["new"]["hex"].get<std::string>()), bytes);

    // The dialog writes the same bytes after Open Config.
    DialogFixture f;
    Boxes boxes;
    // The name has to be set before the menu command, which takes it in place of a user's choice
    // in the file dialog.
    FileDialog::SetNextFileName(path);
    f.Command("ID_FILE_OPENCONFIG");
    f.Click(IDC_CONNECT);
    f.Click(IDC_WRITE);
    // Comparing the whole list also rules out a second box, such as an error shown before the
    // success.
    QCOMPARE(boxes.Texts(), QStringList{"Settings transferred successfully."});
    // Registers 8 to 11 of the dialog's own simulated gateway, turned into the spaced upper-case
    // hex that the tool prints.
    const auto& registers = f.sim.Device(0x10)->registers;
    QCOMPARE(
        QByteArray(reinterpret_cast<const char*>(registers.data()) + 8, 4).toHex(' ').toUpper(),
        bytes.toLatin1());
}

// When only --f1 is given, the tool reads the gateway first and keeps registers 10 and 11. On/off
// with one button for device 3 gives 03 and 3 * 2 = 06, and the old 03 14 stays.
void TestTmv14ctl::writeWithFormsKeepsFunction2() {
    const Run run = Tmv14ctl(
        {"--simulate=registers=54+86+03+14", "--json", "write", "--f1", "on-off-1,device=3"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(Parse(run.out)["new"]["hex"].get<std::string>(), std::string("03 06 03 14"));

    // Nothing to keep behind a two-button Function 1: the form must say what Function 2 does.
    const Run refused =
        Tmv14ctl({"--simulate=registers=00+FF+00+00", "write", "--f1", "on-off-1,device=3"});
    // The gateway holds 00, dimming with two buttons, so its registers 10 and 11 describe no
    // Function 2. Exit code 2 counts this as incomplete usage, not as a failed transfer.
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("give --f2"), qPrintable(refused.err));
}

void TestTmv14ctl::encodeSaysWhatFunction2Is_data() {
    QTest::addColumn<QStringList>("forms");
    QTest::addColumn<QString>("output");
    // encode has no gateway to take Function 2 from, so it uses zeros. The text has to say that
    // nobody asked for them, as 00 00 would otherwise look like a chosen setting.
    QTest::newRow("no --f2: zeros, said so")
        << QStringList{"--f1", "on-off-1,device=3"}
        << "registers 8-11: 03 06 00 00\nFunction 1: ON/OFF 1-Button-Operation, device 3\n"
           "Function 2: not given (no --f2); registers 10 and 11 are 00 00\n";
    QTest::newRow("two buttons: Function 2 unused")
        << QStringList{"--f1", "dimming-2"}
        << "registers 8-11: 00 FF 00 00\nFunction 1: DIMMING 2-Button-Operation, all\n"
           "Function 2: unused (Function 1 takes both inputs)\n";
    QTest::newRow("--f2 given")
        << QStringList{"--f1", "on-off-1,device=3", "--f2", "dimming-1,group=2"}
        << "registers 8-11: 03 06 02 84\nFunction 1: ON/OFF 1-Button-Operation, device 3\n"
           "Function 2: DIMMING 1-Button-Operation, group 2\n";
}

// The full text is compared, so a change of wording or of line order shows up here.
void TestTmv14ctl::encodeSaysWhatFunction2Is() {
    QFETCH(QStringList, forms);
    QFETCH(QString, output);
    const Run run = Tmv14ctl(QStringList{"encode"} + forms);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, output);
    // function2Given follows the command line and not the bytes: with dimming-2 it is false
    // although the printed registers are complete.
    const Run json = Tmv14ctl(QStringList{"--json", "encode"} + forms);
    QCOMPARE(Parse(json.out)["function2Given"].get<bool>(), forms.contains("--f2"));
}

// The trace of a dry run shows the scan and the read, but no register write report.
void TestTmv14ctl::dryRunSendsNoRegisterWrite() {
    // Counts the writes of the settings. Reports that start 02 C2 are left out, since they only
    // set the register a read begins at.
    const auto registerWrites = [](const QString& trace) {
        return trace.count(QRegularExpression(QStringLiteral("write pipe 1 \\d+/\\d+: 02 C6 ")));
    };
    // A dry run still needs the adapter, because it scans for the gateway and reads it to show
    // what would change.
    const Run dry = Tmv14ctl({"--simulate", "--trace", "write", "--dry-run", example_});
    QCOMPARE(dry.exitCode, 0);
    QVERIFY2(dry.err.contains("write pipe 1 8/8: 03 04 21 00"), qPrintable(dry.err));  // the read
    QCOMPARE(registerWrites(dry.err), 0);
    QVERIFY(dry.out.contains("send  02 C6 20 08 34 18 85 8A"));
    QVERIFY2(dry.out.contains("dry run: nothing written; the write would go:\n"
                              "  send  02 C6 20 08 34 18 85 8A\n"
                              "  read  the reply\n"
                              "  pause 100 ms\n"),
             qPrintable(dry.out));

    // The same command without --dry-run has to match the pattern once. This shows that the count
    // of 0 above is not just a pattern that never matches.
    const Run real = Tmv14ctl({"--simulate", "--trace", "write", example_});
    QCOMPARE(real.exitCode, 0);
    QCOMPARE(registerWrites(real.err), 1);
}

void TestTmv14ctl::readSaveOpensInTheDialog_data() {
    QTest::addColumn<QString>("registers");
    QTest::addColumn<QStringList>("selections");  // mode, scene, device, group lists of 1 and 2
    QTest::addColumn<QList<int>>("targets");      // checked radio of each group
    // 54 86 is mode 4, scene 5, group 3. 03 14 is device 10 with mode code 3, which is entry 1 in
    // Function 2's list because that list starts at code 2. A mode without scenes leaves the scene
    // list at -1.
    QTest::newRow("scene, group, device")
        << "54+86+03+14" << QStringList{"4", "5", "0", "3", "1", "-1", "10", "0"}
        << QList<int>{IDC_TARGET_GROUP1, IDC_TARGET_SINGLE2};
    // 75 holds the upper bound 7, which the list shows as entry 6, one less than the bound. FF
    // checks the "all" radio button and leaves device and group at 0.
    QTest::newRow("jump and group 15")
        << "75+FF+06+9E" << QStringList{"5", "6", "0", "0", "4", "-1", "0", "15"}
        << QList<int>{IDC_TARGET_ALL1, IDC_TARGET_GROUP2};
    // 7E is device 63, the highest: 63 * 2 = 126. In the mode that goes to a scene the nibble is
    // the scene itself, so F is entry 15 with nothing subtracted.
    QTest::newRow("function 2 go to scene 15")
        << "06+7E+F4+FF" << QStringList{"6", "-1", "63", "0", "2", "15", "0", "0"}
        << QList<int>{IDC_TARGET_SINGLE1, IDC_TARGET_ALL2};
}

// Takes settings around a full circle: from registers to a file by the tool, from the file into
// the dialog's controls, and from the dialog back into the registers of a second simulated
// gateway.
void TestTmv14ctl::readSaveOpensInTheDialog() {
    QFETCH(QString, registers);
    QFETCH(QStringList, selections);
    QFETCH(QList<int>, targets);
    // The registers are part of the name, so each row has a file of its own and cannot load what
    // an earlier row saved.
    const QString path = folder_.filePath(QStringLiteral("saved-%1.cfg").arg(registers));
    const Run run = Tmv14ctl({"--simulate=registers=" + registers, "read", "--save", path});
    QCOMPARE(run.exitCode, 0);

    DialogFixture f;
    Boxes boxes;
    FileDialog::SetNextFileName(path);
    f.Command("ID_FILE_OPENCONFIG");
    QStringList shown;
    for (int id : {IDC_MODE1, IDC_SCENE1, IDC_DEVICE1, IDC_GROUP1, IDC_MODE2, IDC_SCENE2,
                   IDC_DEVICE2, IDC_GROUP2}) {
        shown << QString::number(f.Item<QComboBox>(id)->currentIndex());
    }
    QCOMPARE(shown, selections);
    for (int id : targets) {
        QVERIFY(f.Item<QRadioButton>(id)->isChecked());
    }
    // And the dialog writes back what was read.
    f.Click(IDC_CONNECT);
    f.Click(IDC_WRITE);
    const auto& held = f.sim.Device(0x10)->registers;
    // Built in the form of the setup string, two digits with leading zeros joined by '+', so that
    // it can be compared with the row's input directly.
    QCOMPARE(QStringLiteral("%1+%2+%3+%4")
                 .arg(held[8], 2, 16, QLatin1Char('0'))
                 .arg(held[9], 2, 16, QLatin1Char('0'))
                 .arg(held[10], 2, 16, QLatin1Char('0'))
                 .arg(held[11], 2, 16, QLatin1Char('0'))
                 .toUpper(),
             registers);
}

void TestTmv14ctl::namesRelativeToTheWorkingFolder_data() {
    // The rows come from a shared helper. Each gives a working folder and a name as typed, and in
    // `saved` where the file must then be, seen from the root folder.
    AddRelativeNameRows();
}

void TestTmv14ctl::namesRelativeToTheWorkingFolder() {
    QFETCH(QString, workingFolder);
    QFETCH(QString, name);
    QFETCH(QString, saved);
    // A name that starts with a dash must not be taken for an option.
    const bool dash = name.startsWith(u'-');
    // "--save=-x.cfg" ties the value to its option, while a separate word "-x.cfg" would be read
    // as an option itself. A positional name has no such form and needs "--" in front.
    const QStringList save = dash ? QStringList{"--save=" + name} : QStringList{"--save", name};
    const QStringList file = dash ? QStringList{"--", name} : QStringList{name};
    // A fresh root for each row, so a file left by another row cannot make a lookup in the wrong
    // folder succeed.
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("sub")));
    const QString folder = root.filePath(workingFolder);
    const QString held = QStringLiteral("--simulate=registers=34+18+85+8A");
    // A failing QVERIFY2 returns from the lambda only. The calls after it still run, so one
    // failure can bring others with it.
    const auto check = [&](const QStringList& arguments, const QString& expected) {
        const Run run = Tmv14ctl(arguments, {}, folder);
        QVERIFY2(run.exitCode == 0 && run.out.contains(expected),
                 qPrintable(arguments.join(' ') + "\n" + run.out + run.err));
    };
    // This run comes first because it creates the file that the three commands after it open under
    // the same name. The gateway holds the example's bytes, so verify later finds them equal.
    check(QStringList{held, "read"} + save, "registers 8-11: 34 18 85 8A");
    QVERIFY(QFile::exists(root.filePath(saved)));
    check(QStringList{"--simulate", "write", "--dry-run"} + file, "00 00 00 00 -> 34 18 85 8A");
    check(QStringList{held, "verify"} + file, "holds the file's settings");
    check(QStringList{"--simulate=bench=ok", "commission", "--count", "1"} + file, "1 verified");
}

void TestTmv14ctl::germanModeNames_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("german");
    // Only plain "de" and de_DE choose German. An encoding or modifier after the name does not
    // matter, but another country does.
    QTest::newRow("de_DE.UTF-8") << QStringList{"LANG=de_DE.UTF-8"} << true;
    QTest::newRow("de") << QStringList{"LANG=de"} << true;
    QTest::newRow("de_DE@euro") << QStringList{"LANG=de_DE@euro"} << true;
    QTest::newRow("de_AT is English") << QStringList{"LANG=de_AT.UTF-8"} << false;
    QTest::newRow("de_CH is English") << QStringList{"LANG=de_CH.UTF-8"} << false;
    // The variables are looked at in the order LC_ALL, LC_MESSAGES, LANG, and the first one with a
    // value decides. LC_ALL=C therefore wins over a German LANG.
    QTest::newRow("LC_ALL first") << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=C"} << false;
    QTest::newRow("LC_MESSAGES before LANG")
        << QStringList{"LANG=C", "LC_MESSAGES=de_DE.UTF-8"} << true;
    QTest::newRow("an empty one is passed over")
        << QStringList{"LC_ALL=", "LANG=de_DE.UTF-8"} << true;
}

// Only the mode name changes with the language. "Function 1", "scene 5" and "group 3" stay in
// English in the German output as well.
void TestTmv14ctl::germanModeNames() {
    QFETCH(QStringList, environment);
    QFETCH(bool, german);
    const Run run = Tmv14ctl({"--simulate=registers=54+86+03+14", "read"}, environment);
    const char* expected = german ? "Function 1: SZENE aufrufen, scene 5, group 3"
                                  : "Function 1: GO to scene, scene 5, group 3";
    QVERIFY2(run.out.contains(expected), qPrintable(run.out));
    if (german)
        QVERIFY(run.out.contains("Function 2: EIN/AUS 1-Tast-Bedienung, device 10"));
}

// Each item of the bench is one adapter with its gateway, presented in turn. A failure in the
// middle must not end the run or change the results after it.
void TestTmv14ctl::commissionManyGateways() {
    const Run run = Tmv14ctl({"--simulate=bench=ok+corrupt-readback+ok+no-gateway+ok", "--json",
                              "commission", example_, "--count", "5"});
    QCOMPARE(run.exitCode, 10);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Five gateways give five lines, and the summary is the sixth. Each line is a JSON document of
    // its own.
    QCOMPARE(lines.size(), 6);
    QStringList outcomes;
    for (const QString& line : lines.mid(0, 5)) {
        const json entry = Parse(line);
        QVERIFY(entry.contains("time"));
        // Where no gateway answered the address is null, which dumps as "null". Otherwise it is
        // 16, that is 0x10.
        outcomes << QString::fromStdString(entry["outcome"].get<std::string>() + "@" +
                                           entry["address"].dump());
    }
    QCOMPARE(outcomes, (QStringList{"verified@16", "mismatch@16", "verified@16", "no-gateway@null",
                                    "verified@16"}));
    const json summary = Parse(lines.last());
    QCOMPARE(summary["total"].get<int>(), 5);
    // The counts have to add up to the total, 1 + 1 + 3 = 5, and outcomes that did not occur are
    // left out.
    QCOMPARE(summary["summary"].dump(),
             std::string(R"({"mismatch":1,"no-gateway":1,"verified":3})"));

    // The same command with nothing but good gateways ends with 0, and in text form.
    const Run allGood =
        Tmv14ctl({"--simulate=bench=ok+ok+ok", "commission", example_, "--count", "3"});
    QCOMPARE(allGood.exitCode, 0);
    QVERIFY2(allGood.out.endsWith("3 gateways: 3 verified\n"), qPrintable(allGood.out));
    QCOMPARE(allGood.out.count(QStringLiteral("  0x10  verified")), 3);
}

// Sixty adapters at a bench, every fault among them: each line is its own gateway's, the
// summary adds them up, and the run ends.
void TestTmv14ctl::commissionSixtyGateways() {
    // Setup items with the outcome each must be given. Two different faults lead to
    // "read-back-failed", so the names do not map one to one.
    const std::vector<std::pair<QString, std::string>> kinds = {
        {"ok", "verified"},
        {"no-gateway", "no-gateway"},
        {"ok", "verified"},
        {"short-write", "write-failed"},
        {"corrupt-readback", "mismatch"},
        {"ok", "verified"},
        {"unplug-on-write", "adapter-lost"},
        {"ok", "verified"},
        {"lost-reply", "read-back-failed"},
        {"ok", "verified"},
        {"lost-readback", "read-back-failed"},
        {"ok", "verified"},
    };
    QStringList bench;
    std::vector<std::string> expected;
    std::map<std::string, int> counts;
    // Twelve kinds repeat five times to make sixty. Six of the twelve are good, which gives 30
    // verified, then 10 with a failed read-back and 5 for each of the other four outcomes. The
    // expected counts are added up from the same table, so a change there needs no second edit.
    for (int i = 0; i < 60; ++i) {
        const auto& [item, outcome] = kinds[static_cast<std::size_t>(i) % kinds.size()];
        bench << item;
        expected.push_back(outcome);
        ++counts[outcome];
    }
    const Run run = Tmv14ctl(
        {"--simulate=bench=" + bench.join('+'), "--json", "commission", example_, "--count", "60"});
    QCOMPARE(run.exitCode, 10);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 61);
    for (int i = 0; i < 60; ++i) {
        const json entry = Parse(lines[i]);
        // Compared by position: two results swapped would still give the right sums, but fail
        // here.
        QVERIFY2(entry["outcome"] == expected[static_cast<std::size_t>(i)],
                 qPrintable(QStringLiteral("gateway %1: ").arg(i + 1) + lines[i]));
    }
    const json summary = Parse(lines.last());
    QCOMPARE(summary["total"].get<int>(), 60);
    for (const auto& [outcome, count] : counts) {
        QCOMPARE(summary["summary"][outcome].get<int>(), count);
    }
}

// Each adapter is closed before the next is opened, and each gateway's result is its own.
void TestTmv14ctl::commissionAfterAnUnplug() {
    // The first adapter disappears in the middle of its write. It still has to be closed, and the
    // two after it have to work as usual.
    const Run run = Tmv14ctl({"--simulate=bench=unplug-on-write+ok+ok", "--trace", "commission",
                              example_, "--count", "3"});
    QCOMPARE(run.exitCode, 10);
    QVERIFY2(run.out.endsWith("3 gateways: 1 adapter-lost, 2 verified\n"), qPrintable(run.out));
    // Picks the trace lines that end in an open or a close of a handle. Multiline mode lets $
    // match at each line end instead of only at the end of the text.
    static const QRegularExpression openOrClose(
        QStringLiteral(" handle (0x[0-9a-f]+) (open|close)$"), QRegularExpression::MultilineOption);
    QStringList calls;
    for (const auto& match : openOrClose.globalMatch(run.err)) {
        calls << match.captured(2);
    }
    // The strict alternation shows that no two adapters were open at once and that none was left
    // open at the end.
    QCOMPARE(calls, (QStringList{"open", "close", "open", "close", "open", "close"}));
}

// The adapter of a plain simulation is never pulled out: the loop waits until it is stopped,
// then sums up and closes the adapter.
void TestTmv14ctl::commissionEndsOnSignal_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void TestTmv14ctl::commissionEndsOnSignal() {
    // The child has to be signalled while it runs, so the blocking helper cannot be used here.
    QFETCH(int, signal);
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tmv14ctl"),
                  {"--simulate", "--trace", "commission", example_});
    // waitForReadyRead() watches the current read channel only, and the waiting line comes on
    // standard error.
    process.setReadChannel(QProcess::StandardError);
    QString errors;
    const QString waiting = QStringLiteral("tmv14ctl: waiting for the next adapter");
    // Ends when the line has arrived, when nothing comes for ten seconds or when the child has
    // ended. By the time the tool waits, the first gateway has been dealt with, so the signal
    // cannot hit its write.
    while (!errors.contains(waiting) && process.waitForReadyRead(10000)) {
        errors += QString::fromUtf8(process.readAllStandardError());
    }
    QVERIFY2(errors.contains(waiting), qPrintable(errors));
    // The line is printed once when the waiting begins, not again each time the tool looks for an
    // adapter.
    QCOMPARE(errors.count(waiting), 1);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    errors += QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Being stopped is the normal end of a run without --count, so the exit code depends on the
    // gateways: one, verified, gives 0.
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("0x10  verified")), qPrintable(output));
    QVERIFY2(output.endsWith(QStringLiteral("1 gateway: 1 verified\n")), qPrintable(output));
    // The last trace line is the close, so the adapter was released after the signal and not
    // simply dropped with the process.
    QVERIFY2(errors.trimmed().endsWith(QStringLiteral("close")), qPrintable(errors.right(300)));
}

void TestTmv14ctl::signalsDuringTransfers_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("sentAfter");  // a trace line; the signal goes once it is printed
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");   // expected on standard output
    QTest::addColumn<QString>("message");  // expected on standard error
    // The probe of address 3: shifted left by one with the read bit set it is 07. It comes early
    // in the scan, with both 0x10 and the gateway at 0x7F still ahead.
    const QString probe3 = QStringLiteral("write pipe 1 8/8: 03 02 07");
    // A write is finished and checked before the tool stops.
    QTest::newRow("Ctrl-C during a write")
        << QStringList{"--simulate=latency=100", "--trace", "write", "EXAMPLE"}
        << "write pipe 1 8/8: 02 C6" << SIGINT << 0 << "written and verified"
        << "stopped once the write had been sent and checked";
    // A scan ends at the next probe, long before the gateway at 0x7F.
    QTest::newRow("SIGTERM during the scan")
        << QStringList{"--simulate=latency=100,devices=7F", "--trace", "scan"} << probe3 << SIGTERM
        << 130 << ""
        << "interrupted; nothing was written";
    // The same command as before, but the signal comes before the gateway is found. Nothing has
    // been written yet, so the tool may stop at once with 130.
    QTest::newRow("Ctrl-C during a write's scan")
        << QStringList{"--simulate=latency=100,devices=7F", "--trace", "write", "EXAMPLE"} << probe3
        << SIGINT << 130 << ""
        << "interrupted; nothing was written";
    // A read the signal leaves unanswered ends interrupted, not as a failed read.
    QTest::newRow("Ctrl-C during a read")
        << QStringList{"--simulate=latency=100,devices=08,fault=lost-reply", "--trace", "read"}
        << "write pipe 1 8/8: 03 04 11" << SIGINT << 130 << ""
        << "interrupted; nothing was written";
    QTest::newRow("Ctrl-C during commission's scan")
        << QStringList{"--simulate=latency=100,devices=7F", "--trace", "commission", "EXAMPLE"}
        << probe3 << SIGINT << 130 << "0 gateways"
        << "interrupted; nothing was written";
}

// The signal goes out when the row's trace line appears. Afterwards the trace must not show a
// probe of 0x10, which proves that the scan stopped early. The write row is exempt, as its scan
// has to pass 0x10 to find the gateway.
void TestTmv14ctl::signalsDuringTransfers() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, sentAfter);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, message);
    arguments.replaceInStrings(QStringLiteral("EXAMPLE"), example_);
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tmv14ctl"), arguments);
    process.setReadChannel(QProcess::StandardError);
    QString errors;
    // Output is collected piece by piece, because a trace line may arrive split over two reads.
    while (!errors.contains(sentAfter) && process.waitForReadyRead(10000)) {
        errors += QString::fromUtf8(process.readAllStandardError());
    }
    QVERIFY2(errors.contains(sentAfter), qPrintable(errors));
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(20000));
    // What came after the signal is added to what was read before it, so the checks below see the
    // whole trace.
    errors += QString::fromUtf8(process.readAllStandardError());
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(out + errors.right(600)));
    QVERIFY2(out.contains(output), qPrintable(out));
    QVERIFY2(errors.contains(message), qPrintable(errors.right(600)));
    // Nothing went on to the probe of 0x10.
    QVERIFY(!errors.contains(QStringLiteral("write pipe 1 8/8: 03 02 21")) ||
            sentAfter.contains(QStringLiteral("02 C6")));
}

// --help and the manual page list the same exit codes.
void TestTmv14ctl::helpListsExitCodes() {
    const Run run = Tmv14ctl({"--help"});
    QCOMPARE(run.exitCode, 0);
    // Samples from two parts of the help, the modes with two buttons and the bench setup, checked
    // by presence alone.
    for (const char* line : {"dimming-2, on-off-2", "bench=LIST"}) {
        QVERIFY2(run.out.contains(QLatin1String(line)), line);
    }
    QFile manual(QStringLiteral(TMV14CTL_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll());
    // Only the text from this heading on is searched, so that numbers in the option list are not
    // taken for exit codes.
    const QString table = run.out.mid(run.out.indexOf(QStringLiteral("Exit codes:")));
    static const QRegularExpression entry(QStringLiteral("^  (\\d+) +(.+)$"),
                                          QRegularExpression::MultilineOption);
    int codes = 0;
    // Each entry is turned into the form of the manual page: a line with .B and the code, then the
    // same description on a line of its own. The texts must be equal word for word.
    for (const auto& match : entry.globalMatch(table)) {
        const QString manualEntry = ".B " + match.captured(1) + "\n" + match.captured(2) + "\n";
        QVERIFY2(page.contains(manualEntry), qPrintable(manualEntry));
        ++codes;
    }
    // Guards against a pattern that matches nothing, which would let the loop pass. The rows in
    // these tests use the codes 0 to 12 and 130, which makes fourteen.
    QCOMPARE(codes, 14);
}

// The commands registered, those --help lists and those the manual page describes are the same, in
// the same order.
void TestTmv14ctl::helpAndManualListTheCommands() {
    // The command table is read directly from the code linked into this test. It is the reference
    // for both the help and the manual.
    QStringList registered;
    for (const cli::Command* command : cli::Commands()) {
        // The name is converted with its length, so the code does not rely on a terminating zero.
        registered << QString::fromUtf8(command->name.data(), command->name.size());
    }
    QVERIFY(!registered.isEmpty());

    const Run run = Tmv14ctl({"--help"});
    QCOMPARE(run.exitCode, 0);
    const auto start = run.out.indexOf(QStringLiteral("Subcommands:\n"));
    QVERIFY(start >= 0);
    // Runs up to the next blank line, which ends the section, so that the option lines after it
    // are not searched.
    const QString section =
        run.out.mid(start, run.out.indexOf(QStringLiteral("\n\n"), start) - start);
    // Needs exactly two blanks before the word. A continuation line indented further does not
    // match and is not taken for a command.
    static const QRegularExpression helpEntry(QStringLiteral("^  ([a-z]+) "),
                                              QRegularExpression::MultilineOption);
    QStringList listed;
    for (const auto& match : helpEntry.globalMatch(section)) {
        listed << match.captured(1);
    }
    QCOMPARE(listed, registered);

    QFile manual(QStringLiteral(TMV14CTL_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll());
    const auto commandsStart = page.indexOf(QStringLiteral("\n.SH COMMANDS\n"));
    QVERIFY(commandsStart >= 0);
    // The search for the next heading starts one character further on. Otherwise it would find the
    // COMMANDS heading again and the section would be empty.
    const QString commands = page.mid(
        commandsStart, page.indexOf(QStringLiteral("\n.SH "), commandsStart + 1) - commandsStart);
    // Each entry's tag starts with the command in bold: .B, .BI or \fB.
    static const QRegularExpression manualEntry(
        QStringLiteral("^\\.TP\n(?:\\.BI? |\\\\fB)([a-z]+)"), QRegularExpression::MultilineOption);
    QStringList described;
    for (const auto& match : manualEntry.globalMatch(commands)) {
        described << match.captured(1);
    }
    // Lists and not sets are compared, so a command in a different place fails as well as a
    // missing one.
    QCOMPARE(described, registered);
}

// A script reads the result on standard output: a result that could not be written is a failure.
void TestTmv14ctl::fullOutputFails_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("ownStatus");  // the command's own, named on stderr when not 0
    // /dev/full accepts the open but fails each write as if the disk were full, so the error shows
    // up only when output is written out.
    QTest::newRow("read") << QStringList{"--simulate", "read"} << 0;
    QTest::newRow("json read") << QStringList{"--simulate", "--json", "read"} << 0;
    QTest::newRow("json failure") << QStringList{"--simulate=adapters=0", "--json", "scan"} << 3;
    QTest::newRow("commission") << QStringList{"--simulate", "commission", "EXAMPLE", "--count",
                                               "1"}
                                << 0;
    QTest::newRow("help") << QStringList{"--help"} << 0;
}

void TestTmv14ctl::fullOutputFails() {
    QFETCH(QStringList, arguments);
    QFETCH(int, ownStatus);
    arguments.replaceInStrings(QStringLiteral("EXAMPLE"), example_);
    // Without the output the command's own result is of no use to a script, so 12 replaces it
    // whatever the command achieved.
    const Run run = Tmv14ctl(arguments, {}, {}, QStringLiteral("/dev/full"));
    QCOMPARE(run.exitCode, 12);
    QVERIFY2(run.err.startsWith("tmv14ctl: cannot write to standard output: "),
             qPrintable(run.err));
    // The replaced code must not get lost: the failed scan has to mention "exit status 3" beside
    // the output error. With an own status of 0 the phrase must be absent.
    QCOMPARE(run.err.contains(QStringLiteral("exit status %1").arg(ownStatus)), ownStatus != 0);
}

// One short line that names the fault; what the user typed comes back without control characters.
void TestTmv14ctl::refusalsSayWhatIsWrong_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("line");  // the first line on stderr
    QTest::newRow("count 0") << QStringList{"--simulate", "commission", "EXAMPLE", "--count", "0"}
                             << 2 << "tmv14ctl: --count: N must be 1 or more";
    // Nobody swaps the adapter of a simulation without a bench: a second gateway never comes.
    QTest::newRow("count 2 without a bench")
        << QStringList{"--simulate=adapters=2", "commission", "EXAMPLE", "--count", "2"} << 2
        << "tmv14ctl: --count 2: the simulated adapter is never swapped, so no second gateway "
           "comes; --simulate=bench=LIST simulates a bench of adapters";
    // The argument parser finds this one itself. It has to appear with the tool's prefix and the
    // tool's usage code like the others.
    QTest::newRow("CLI11's own") << QStringList{"encode"} << 2 << "tmv14ctl: --f1 is required";
    QTest::newRow("a device")
        << QStringList{"--simulate", "verify", "/dev/zero"} << 9
        << "tmv14ctl: /dev/zero: a character device, not a configuration file";
    QTest::newRow("a folder") << QStringList{"--simulate", "write", "/tmp"} << 9
                              << "tmv14ctl: /tmp: a folder, not a configuration file";
    const QString noBus =
        QStringLiteral("tmv14ctl: --bus needs the path of an I2C bus node, e.g. --bus=/dev/i2c-1");
    // Both spellings of an empty path must give the same message, although one arrives within the
    // option and the other as a word of its own.
    QTest::newRow("bus= empty") << QStringList{"--bus=", "read"} << 2 << noBus;
    QTest::newRow("bus empty word") << QStringList{"--bus", "", "read"} << 2 << noBus;
    QTest::newRow("setup as its own word")
        << QStringList{"--simulate", "fault=lost-reply", "read"} << 2
        << "tmv14ctl: unexpected argument 'fault=lost-reply': --simulate takes its SETUP after "
           "'=', as --simulate=SETUP";
    QTest::newRow("escape in a command") << QStringList{"raed\x1b]0;owned\x07"} << 2
                                         << "tmv14ctl: unknown command 'raed\\x1b]0;owned\\x07'";
    QTest::newRow("escape in a form")
        << QStringList{"encode", "--f1", "on\u202eoff"} << 2
        << "tmv14ctl: --f1: unknown mode 'on\\u{202e}off'; valid modes: dimming-2, on-off-2, "
           "dimming-1, on-off-1, go-to-scene, jump-through-scenes, deadman-1";
    QTest::newRow("address not a number")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "--address=gw", "read"} << 2
        << "tmv14ctl: --address: 'gw' is not an I2C address, e.g. --address=0x10";
    // Standard input is a pipe here: nobody can be asked.
    const QString noTerminal = QStringLiteral(
        "tmv14ctl: on a shared bus the device the scan finds may not be the gateway, and there is "
        "no terminal to ask; name it with --address=0xNN or agree with -y");
    // The question of consent is settled before the bus is opened, so the missing node does not
    // matter yet and the code is 2. The path does not exist, so no row can reach a real bus.
    QTest::newRow("write on a bus, no terminal")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "write", "EXAMPLE"} << 2 << noTerminal;
    QTest::newRow("commission on a bus, no terminal")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "commission", "EXAMPLE"} << 2 << noTerminal;
    // Past the rule, the missing node is what ends them.
    const QString noNode = QStringLiteral(
        "tmv14ctl: /dev/i2c-tmv14-none: no such I2C bus node (is the i2c-dev module loaded?)");
    QTest::newRow("write on a bus with -y")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "-y", "write", "EXAMPLE"} << 3 << noNode;
    QTest::newRow("write on a bus with --address")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "--address=0x10", "write", "EXAMPLE"} << 3
        << noNode;
    QTest::newRow("a dry run on a bus writes nothing")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "write", "--dry-run", "EXAMPLE"} << 3 << noNode;
    QTest::newRow("read on a bus")
        << QStringList{"--bus=/dev/i2c-tmv14-none", "read"} << 3 << noNode;
    // Without the replacement the name would break the message into two lines, and only its first
    // half would be compared.
    QTest::newRow("escape in a path") << QStringList{"--simulate", "verify", "a\nb.cfg"} << 9
                                      << "tmv14ctl: a\\x0ab.cfg: no such configuration file";
}

void TestTmv14ctl::refusalsSayWhatIsWrong() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, line);
    arguments.replaceInStrings(QStringLiteral("EXAMPLE"), example_);
    const Run run = Tmv14ctl(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Only the first line is compared, in full. Further lines are allowed.
    QCOMPARE(run.err.section(QLatin1Char('\n'), 0, 0), line);
}

// Saving onto a read-only mount says so; needs a mount namespace of its own, which a chroot or
// a container may refuse: that is the machine's lack, not the program's fault.
void TestTmv14ctl::saveToReadOnlyMount() {
    // This folder is the mount point. The mount exists only inside the child's namespace and goes
    // away with it, so the folder outside stays an empty one that can be deleted.
    QTemporaryDir mount;
    QProcess process;
    // The marker tells a namespace refused from a run that failed inside it.
    process.start(QStringLiteral("unshare"),
                  {"--map-root-user", "--mount", "sh", "-c",
                   "echo inside; mount -t tmpfs -o ro none \"$1\" || exit 77; shift; exec \"$@\"",
                   "sh", mount.path(), QCoreApplication::applicationDirPath() + "/tmv14ctl",
                   "--simulate", "read", "--save", mount.filePath("x.cfg")});
    QVERIFY(process.waitForFinished(30000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    if (process.error() == QProcess::FailedToStart) {
        QSKIP("unshare is not installed");
    }
    // This has to come before the look at the exit code: if unshare is refused, the script never
    // ran and the code is unshare's own.
    if (!process.readAllStandardOutput().startsWith("inside\n")) {
        QSKIP(qPrintable("no mount namespace here: " + errors.trimmed()));
    }
    // 77 is the script's own exit code for a failed mount. It is not among the codes these tests
    // expect from the tool, so the two cannot be mixed up.
    if (process.exitCode() == 77) {
        QSKIP(qPrintable("no tmpfs mount in a namespace here: " + errors.trimmed()));
    }
    QCOMPARE(process.exitCode(), 9);
    QVERIFY2(errors.contains("x.cfg: the file system is mounted read-only"), qPrintable(errors));
}

// On --bus the adapters listed are the I2C buses, and an empty list says so.
void TestTmv14ctl::listOnABusNamesBuses() {
    // QDir lists device nodes only when the System filter is set. Without it the list would be
    // empty on any machine and the test would not be skipped where it has to be.
    const QStringList buses =
        QDir(QStringLiteral("/dev")).entryList({QStringLiteral("i2c-*")}, QDir::System);
    if (!buses.isEmpty()) {
        QSKIP(qPrintable("this machine has I2C buses: " + buses.join(' ')));
    }
    // list does not open the node that --bus names. The path only chooses the kind of adapter, so
    // one that does not exist still gives 0.
    const Run run = Tmv14ctl({"--bus=/dev/i2c-tmv14-none", "list"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("no I2C bus\n"));
}

// A bus has no product id to show; its reports are still the 8-byte ones.
void TestTmv14ctl::listShowsNoProductIdForABus() {
    SimAdapter sim;
    std::ostringstream out, err;
    // The fields are vendor, product, report size and name. The bus has neither id, the second
    // entry has both, so both forms are seen in one list.
    const auto attached = [] {
        return std::vector<AttachedAdapter>{{std::nullopt, std::nullopt, 8, "/dev/i2c-3 (stub)"},
                                            {0x0F00, 0x3A73, 64, "/dev/hidraw1"}};
    };
    cli::Context text{sim, attached, {}, out, err};
    QCOMPARE(static_cast<int>(cli::ListAdapters(text)), 0);
    QCOMPARE(QString::fromStdString(out.str()),
             QStringLiteral("product -  vendor -  /dev/i2c-3 (stub)  report size 8\n"
                            "product 0x3A73  vendor 0x0F00  /dev/hidraw1  report size 64\n"));

    // A stream of its own keeps the JSON apart from the text printed before, which would make it
    // impossible to parse.
    std::ostringstream jsonOut;
    cli::Context asJson{sim, attached, {}, jsonOut, err};
    asJson.json = true;
    QCOMPARE(static_cast<int>(cli::ListAdapters(asJson)), 0);
    const auto listed = Parse(QString::fromStdString(jsonOut.str())).at("adapters");
    // A missing id is null, so a reader of the JSON can tell it from a real number. In the text
    // the same value is a dash.
    QVERIFY(listed.at(0).at("productId").is_null());
    QCOMPARE(listed.at(0).at("reportSize").get<int>(), 8);
    QCOMPARE(listed.at(1).at("productId").get<int>(), 0x3A73);
}

// A script reads the same JSON on every machine: the locale changes the text output only.
void TestTmv14ctl::jsonStaysEnglish_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("read") << QStringList{"read"};
    QTest::newRow("write") << QStringList{"write", "EXAMPLE"};
    QTest::newRow("verify") << QStringList{"verify", "EXAMPLE"};
    QTest::newRow("decode") << QStringList{"decode", "54", "86", "03", "14"};
}

void TestTmv14ctl::jsonStaysEnglish() {
    QFETCH(QStringList, arguments);
    arguments.replaceInStrings(QStringLiteral("EXAMPLE"), example_);
    // The options are added at the end. decode needs no gateway but has to accept them all the
    // same.
    arguments << QStringLiteral("--json") << QStringLiteral("--simulate=registers=54+86+03+14");
    const Run german = Tmv14ctl(arguments, {"LANG=de_DE.UTF-8"});
    // Checked first, because two outputs that are both empty or both German would also be equal.
    QVERIFY2(german.out.contains("GO to scene"), qPrintable(german.out));
    // Each run is a process with a simulated gateway of its own, so what the first run wrote
    // cannot change the result of the second.
    QCOMPARE(german.out, Tmv14ctl(arguments).out);
}

// The dialog writes a value outside its list without a word; the tool says what the gateway gets.
void TestTmv14ctl::valuesOutsideListsNamed_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("arguments");  // FILE stands for the file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");  // stderr lines after "tmv14ctl: FILE: "
    QTest::newRow("in the lists") << ExampleFile << QStringList{"write", "FILE"} << 0
                                  << QStringList{};
    // A mode outside the list selects nothing and is sent as code 0. For Function 1 that is a real
    // mode, dimming with two buttons, and the warning has to name it.
    QTest::newRow("mode")
        << QByteArray("[switch_0]\nmode=99\n") << QStringList{"write", "FILE"} << 0
        << QStringList{
               "warning: [switch_0] mode=99 is outside its list 0..6; Function 1 gets "
               "DIMMING 2-Button-Operation"};
    // An unknown address type is sent as 00, the byte of device 0. The gateway would react to one
    // device only, so the warning names that target.
    QTest::newRow("address type")
        << QByteArray("[switch_0]\nmode=3\naddress_type=7\n[switch_1]\nmode=0\n")
        << QStringList{"commission", "FILE", "--count", "1"} << 0
        << QStringList{
               "warning: [switch_0] address_type=7 is outside its list 0..2; Function 1 "
               "gets target device 0"};
    // Dimming has no scene, and address type 1 uses the address and not the group. Neither 40 nor
    // 99 reaches the registers, so there is nothing to warn about.
    QTest::newRow("unused values are no matter")
        << QByteArray("[switch_0]\nmode=2\nscene=40\naddress_type=1\ngroup=99\n[switch_1]\n")
        << QStringList{"write", "FILE"} << 0 << QStringList{};
    const QByteArray three(
        "[switch_0]\naddress_type=2\ngroup=16\nmode=4\nscene=20\n[switch_1]\nmode=9\n");
    // The lines follow the functions, with the scene before the target in each. Function 2 has no
    // mode for code 0, so "no mode" is reported there and not a mode name. Under --strict the
    // lines are reasons for a refusal and have no "warning:" in front.
    const QStringList threeSaid{
        "[switch_0] scene=20 is outside its list 0..15; Function 1 gets scene 15",
        "[switch_0] group=16 is outside its list 0..15; Function 1 gets target group 15",
        "[switch_1] mode=9 is outside its list 0..4; Function 2 gets no mode (code 0)",
        "refused under --strict: 3 values outside their lists"};
    QTest::newRow("strict write") << three << QStringList{"write", "FILE", "--strict"} << 9
                                  << threeSaid;
    // Has no --count, which would normally make the tool wait for further adapters. It still ends
    // by itself, because the file is refused first.
    QTest::newRow("strict commission")
        << three << QStringList{"commission", "--strict", "FILE"} << 9 << threeSaid;
}

void TestTmv14ctl::valuesOutsideListsNamed() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    const QString path = folder_.filePath(QStringLiteral("outside.cfg"));
    QVERIFY(WriteFile(path, file));
    arguments.replaceInStrings(QStringLiteral("FILE"), path);
    const Run run = Tmv14ctl(QStringList{"--simulate"} + arguments);
    // Without --strict the values are named and the write still goes ahead, so such rows expect 0.
    QCOMPARE(run.exitCode, exitCode);
    QStringList lines;
    for (const QString& line : run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Keeps the lines about the file and cuts off their prefix. "tmv14ctl: : " has 12
        // characters, and with the path between the two colons the prefix is 12 plus the path's
        // length.
        if (line.startsWith("tmv14ctl: " + path + ": ")) {
            lines << line.mid(QStringLiteral("tmv14ctl: : ").size() + path.size());
        }
    }
    QCOMPARE(lines, said);
}

void TestTmv14ctl::consentToWrite_data() {
    QTest::addColumn<bool>("needed");  // by the connection
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("consent");
    // The outcomes are stored as plain numbers, so that the column can be an int.
    const int given = static_cast<int>(cli::WritePermission::Given);
    const int ask = static_cast<int>(cli::WritePermission::Ask);
    const int refused = static_cast<int>(cli::WritePermission::Refused);
    // Together the rows give the order of the rule: no question when the connection needs none,
    // when -y was given or when nothing will be written. Only then does the terminal decide
    // between asking and refusing.
    QTest::newRow("not needed") << false << false << true << false << given;
    QTest::newRow("terminal") << true << false << true << true << ask;
    QTest::newRow("no terminal") << true << false << true << false << refused;
    QTest::newRow("-y") << true << true << true << false << given;
    QTest::newRow("nothing written") << true << false << false << false << given;
}

void TestTmv14ctl::consentToWrite() {
    QFETCH(bool, needed);
    QFETCH(bool, yes);
    QFETCH(bool, writes);
    QFETCH(bool, terminal);
    QFETCH(int, consent);
    QCOMPARE(static_cast<int>(cli::ConsentToWrite(needed, yes, writes, terminal)), consent);
}

void TestTmv14ctl::answerAgrees_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("agrees");
    QTest::newRow("y") << "y" << true;
    QTest::newRow("Y") << "Y" << true;
    // Blanks around the answer and its case do not matter. The carriage return stands for a line
    // ending that was not fully removed.
    QTest::newRow("yes with blanks") << " Yes \r" << true;
    QTest::newRow("just Enter") << "" << false;
    QTest::newRow("n") << "n" << false;
    // The whole word has to be "y" or "yes". A check of the first letter alone would take this for
    // consent.
    QTest::newRow("yes and more") << "yesterday" << false;
}

void TestTmv14ctl::answerAgrees() {
    QFETCH(QString, answer);
    QFETCH(bool, agrees);
    QCOMPARE(cli::AnswerAgrees(answer.toStdString()), agrees);
    // The address is shown as 0x10, the form --address takes. The capital N tells that just
    // pressing Enter means no, as the row with the empty answer expects.
    QVERIFY(cli::WriteQuestion("/dev/i2c-1", I2cAddress(0x10)) ==
            "Write registers 8-11 of the device at 0x10 on /dev/i2c-1? [y/N] ");
}

void TestTmv14ctl::writeAsksBeforeWriting_data() {
    QTest::addColumn<QString>("devices");
    QTest::addColumn<bool>("named");  // the scan range is 0x10 alone, else the regular addresses
    QTest::addColumn<bool>("agree");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QList<int>>("written");  // the devices whose register 8 changed
    QTest::newRow("agreed") << "10" << false << true << 0 << QList<int>{0x10} << QList<int>{0x10};
    QTest::newRow("declined") << "10" << false << false << 2 << QList<int>{0x10} << QList<int>{};
    QTest::newRow("the scan passes over 0x03")
        << "03+10" << false << true << 0 << QList<int>{0x10} << QList<int>{0x10};
    // The scan goes upwards and stops at the first device that answers. The one at 0x50 is neither
    // asked about nor written.
    QTest::newRow("the device found first is the one asked about")
        << "10+50" << false << false << 2 << QList<int>{0x10} << QList<int>{};
    // With the range cut down to 0x10, the device at 0x08 is not probed. A full scan would have
    // stopped there and offered the wrong device.
    QTest::newRow("a named address past another device")
        << "08+10" << true << true << 0 << QList<int>{0x10} << QList<int>{0x10};
}

// The question names the device the write goes to, and a no writes nothing.
void TestTmv14ctl::writeAsksBeforeWriting() {
    QFETCH(QString, devices);
    QFETCH(bool, named);
    QFETCH(bool, agree);
    QFETCH(int, exitCode);
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, written);
    std::string error;
    // Device addresses in a setup are hexadecimal, so "10" is 0x10. A setup that cannot be parsed
    // gives no value and leaves its reason in `error`.
    const auto setup = ParseSimSetup("devices=" + devices.toStdString(), error);
    QVERIFY2(setup, error.c_str());
    SimAdapter sim(*setup);
    std::ostringstream out, err;
    cli::Context context{sim, {}, {}, out, err};
    context.scanRange = named ? ScanRange{0x10, 0x10} : RegularAddresses;
    QList<int> questions;
    // Takes the place of the question on the terminal. It records each address asked about and
    // gives the row's answer, so both the number of questions and their targets can be checked.
    context.confirmWrite = [&](I2cAddress address) {
        questions << address.Value();
        return agree;
    };
    cli::WriteRequest request;
    // This form writes 01 to register 8, which sets it apart from the 0 it starts with. It also
    // takes both inputs, so no second form is needed although the gateway holds zeros.
    request.function1Form = "on-off-2,device=5";
    QCOMPARE(static_cast<int>(cli::WriteGateway(context, request)), exitCode);
    QCOMPARE(questions, asked);
    QList<int> changed;
    // Looks at each device of the setup and not just at the one asked about, so a write to the
    // wrong address is noticed.
    for (int address : setup->deviceAddresses) {
        if (sim.Device(address)->registers[8] != 0) {
            changed << address;
        }
    }
    QCOMPARE(changed, written);
}

namespace {

// The 7-bit addresses of the reports sent: probes, register writes and reads.
QList<int> AddressesSent(const SimAdapter& sim) {
    QList<int> addresses;
    for (const SimCall& call : sim.Transcript()) {
        // The size is checked before the address byte is read, so shorter writes are passed over.
        // Both kinds of report have the address at the same place, and AddressOf drops the read
        // bit: 20 and 21 both give 0x10.
        if (call.op == SimCall::Op::Write && call.bytes.size() > WriteReport::AddressOffset &&
            (call.bytes[0] == WriteReport::Id || call.bytes[0] == ReadRequest::Id)) {
            addresses << AddressOf(call.bytes[WriteReport::AddressOffset]);
        }
    }
    return addresses;
}

std::size_t RegisterWrites(const SimAdapter& sim) {
    // Counts the writes of settings only. Probes, read requests and the report that sets the
    // register to read from have another second byte.
    return std::count_if(sim.Transcript().begin(), sim.Transcript().end(), [](const SimCall& call) {
        // The address byte and five data bytes, from register 8 on.
        return call.op == SimCall::Op::Write && call.bytes.size() > 3 &&
               call.bytes[1] == 0xC0 + 6 && call.bytes[3] == 0x08;
    });
}

}  // namespace

void TestTmv14ctl::commissionAsksOncePerDevice_data() {
    QTest::addColumn<bool>("agree");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("agreed: three gateways at 0x10, one question")
        << true << 0 << "3 gateways: 3 verified";
    QTest::newRow("declined: nothing written") << false << 2 << "";
}

// Each bench adapter carries a gateway at 0x10: agreed once, it is not asked about again.
void TestTmv14ctl::commissionAsksOncePerDevice() {
    QFETCH(bool, agree);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    std::string error;
    const auto setup = ParseSimSetup("bench=ok+ok+ok", error);
    QVERIFY2(setup, error.c_str());
    SimAdapter sim(*setup);
    std::ostringstream out, err;
    // The third member is the wait between gateways. Here it moves the simulated bench on to the
    // next adapter, so the test runs without real delays.
    cli::Context context{sim, {}, [&sim] { sim.ChangeAtBench(); }, out, err};
    context.scanRange = RegularAddresses;
    QList<int> questions;
    context.confirmWrite = [&](I2cAddress address) {
        questions << address.Value();
        return agree;
    };
    QCOMPARE(static_cast<int>(cli::Commission(context, example_.toStdString(), 3)), exitCode);
    // One question in both cases. After a yes it holds for the next gateways at that address, and
    // after a no the run ends without offering another.
    QCOMPARE(questions, QList<int>{0x10});
    const QStringList lines =
        QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A finished run prints one line per gateway and then the summary. After a refusal there is at
    // most one line, which counts as no summary.
    QCOMPARE(lines.size() > 1 ? lines.last() : QString(), lastLine);
    QCOMPARE(RegisterWrites(sim) > 0, agree);
}

void TestTmv14ctl::commissionOnAFixedBus_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("named");  // --address, 0 for none
    QTest::addColumn<int>("count");  // --count; 0: until Ctrl-C after 20 waits
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("writes");
    QTest::addColumn<QString>("waiting");
    const QString english =
        "tmv14ctl: waiting for the next gateway: disconnect this gateway and "
        "connect the next; Ctrl-C ends\n";
    QTest::newRow("three gateways in turn, the first found by a scan")
        << "bus=/dev/i2c-1,bench=ok+ok+ok" << 0 << 3 << LanguageEnglish << "3 gateways: 3 verified"
        << 3 << english;
    // The bad gateway has been written too, since the difference shows only when it is read back.
    // That makes three writes for two verified.
    QTest::newRow("a failed gateway is followed by the next")
        << "bus=/dev/i2c-1,bench=ok+corrupt-readback+ok" << 0 << 3 << LanguageEnglish
        << "3 gateways: 1 mismatch, 2 verified" << 3 << english;
    // Without a bench the same gateway goes on answering. It must not be written again on each
    // wait, so the expected count is one write over all twenty waits.
    QTest::newRow("the gateway stays: written once, then Ctrl-C")
        << "bus=/dev/i2c-1" << 0 << 0 << LanguageEnglish << "1 gateway: 1 verified" << 1 << english;
    QTest::newRow("named address past another device")
        << "bus=/dev/i2c-1,devices=08+10,bench=ok+ok" << 0x10 << 2 << LanguageEnglish
        << "2 gateways: 2 verified" << 2 << english;
    // The named address is watched though nothing answered there yet.
    QTest::newRow("named address, the first gateway not yet connected")
        << "bus=/dev/i2c-1,bench=no-gateway+ok" << 0x10 << 2 << LanguageEnglish
        << "2 gateways: 1 no-gateway, 1 verified" << 1 << english;
    QTest::newRow("German waiting line")
        << "bus=/dev/i2c-1,bench=ok+ok" << 0x10 << 2 << LanguageGerman << "2 gateways: 2 verified"
        << 2
        << "tmv14ctl: warte auf das nächste Gateway: dieses Gateway abklemmen und das nächste "
           "anschließen; Strg+C beendet\n";
}

// The gateways come and go on a bus that stays: each is written once, and after the first scan
// only the gateway's own address is probed.
void TestTmv14ctl::commissionOnAFixedBus() {
    QFETCH(QString, setup);
    QFETCH(int, named);
    QFETCH(int, count);
    QFETCH(int, language);
    QFETCH(QString, summary);
    QFETCH(int, writes);
    QFETCH(QString, waiting);
    std::string error;
    const auto parsed = ParseSimSetup(setup.toStdString(), error);
    QVERIFY2(parsed, error.c_str());
    SimAdapter sim(*parsed);
    std::ostringstream out, err;
    // The type a signal handler may set. The run only reads it through the pointer in the context,
    // so the test can set it without sending a signal.
    volatile std::sig_atomic_t stop = 0;
    int waits = 0;
    cli::Context context{sim,
                         {},
                         [&] {
                             sim.ChangeAtBench();
                             // Each wait moves the bench on by one step. The limit of 20 ends the
                             // row without a count, and it also keeps a fault in the waiting from
                             // running forever.
                             stop = ++waits >= 20 ? 1 : 0;
                         },
                         out,
                         err};
    context.language = language;
    // A named address becomes the whole range, without one the range for a bus is used.
    // confirmWrite is not set here, and the expected writes go ahead without it.
    context.scanRange = ScanRangeFor(true, named ? std::optional(I2cAddress(named)) : std::nullopt);
    context.stop = &stop;
    context.busStays = true;
    const cli::ExitCode someFailed = cli::ExitCode::SomeGatewaysFailed;
    // \1 stands for the number matched first, so "3 gateways: 3 verified" matches and "3 gateways:
    // 1 mismatch, 2 verified" does not. This gives the expected exit code without a column for it.
    static const QRegularExpression allVerified(QStringLiteral("^(\\d+) gateways?: \\1 verified$"));
    QCOMPARE(cli::Commission(context, example_.toStdString(),
                             count ? std::optional(count) : std::nullopt),
             allVerified.match(summary).hasMatch() ? cli::ExitCode::Success : someFailed);
    const QStringList lines =
        QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.last(), summary);
    QCOMPARE(RegisterWrites(sim), std::size_t(writes));
    // Compared in full: the line must come once, although the tool waits more than once in a row,
    // and nothing else may be on standard error.
    QCOMPARE(QString::fromStdString(err.str()), waiting);
    const QList<int> addresses = AddressesSent(sim);
    const int gateway = 0x10;
    // Without a named address the probes before 0x10 belong to the first scan and are skipped.
    // With one there was no scan, so the check starts at the first report.
    const auto scanned = named ? 0 : addresses.indexOf(gateway);
    QVERIFY(scanned >= 0);
    for (int i = scanned; i < addresses.size(); ++i) {
        QCOMPARE(addresses[i], gateway);
    }
}

// A USB-I2C bridge pulled out between gateways: waited for as an adapter, then the bench goes on.
void TestTmv14ctl::commissionAfterTheBusNodeWent() {
    std::string error;
    const auto parsed = ParseSimSetup("bus=/dev/i2c-1,bench=ok+ok", error);
    QVERIFY2(parsed, error.c_str());
    SimAdapter sim(*parsed);
    std::ostringstream out, err;
    int waits = 0;
    cli::Context context{sim,
                         {},
                         [&] {
                             // The first wait takes the bus away while the first gateway is still
                             // on it. The tool then has to wait for an adapter instead of probing
                             // an address.
                             if (++waits == 1) {
                                 sim.Unplug();
                             } else if (waits == 2) {
                                 // The change happens while the bus is gone, so the tool never
                                 // sees the address fall silent. It must not take the gateway it
                                 // finds afterwards for the one already written.
                                 sim.ChangeAtBench();  // this gateway off, the next on
                                 sim.ChangeAtBench();
                                 sim.PlugIn();
                             } else {
                                 sim.ChangeAtBench();
                             }
                         },
                         out,
                         err};
    context.scanRange = RegularAddresses;
    context.busStays = true;
    QCOMPARE(static_cast<int>(cli::Commission(context, example_.toStdString(), 2)), 0);
    QVERIFY2(out.str().ends_with("2 gateways: 2 verified\n"), out.str().c_str());
    // This is the message for a missing adapter, not the one about the next gateway. It is only
    // searched for, as other lines may stand around it.
    QVERIFY2(err.str().find("waiting for the next adapter") != std::string::npos,
             err.str().c_str());
    // One write per gateway: the return of the bus led neither to a second write of the first
    // gateway nor to a skipped second one.
    QCOMPARE(RegisterWrites(sim), std::size_t(2));
}

void TestTmv14ctl::helpOptionColumn() {
    const Run run = Tmv14ctl({"--help"});
    QCOMPARE(run.exitCode, 0);
    // Takes the text after the heading up to the next blank line, so each piece split off below
    // should be the line of one option.
    const QString options =
        run.out.section(QStringLiteral("Options:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    // The name may have one more word, set off by a single blank, as in "-y, --yes". The
    // description needs at least two blanks before it, otherwise its first word would be taken for
    // part of the name.
    static const QRegularExpression line(QStringLiteral("^  (-\\S*(?: \\S+)?) +(\\S.*)$"));
    QSet<qsizetype> columns;
    QStringList names;
    for (const QString& text : options.split(QLatin1Char('\n'))) {
        const auto match = line.match(text);
        // Every line has to match, so a description that runs on to a second line fails here and
        // not only in the column check.
        QVERIFY2(match.hasMatch(), qPrintable(text));
        columns << match.capturedStart(2);
        names << match.captured(1);
    }
    // The set keeps each starting position once. One entry left means that all descriptions begin
    // in the same column.
    QCOMPARE(columns.size(), 1);
    QVERIFY2(names.contains("--simulate[=SETUP]"), qPrintable(names.join(' ')));
    QVERIFY2(names.contains("--bus=/dev/i2c-N"), qPrintable(names.join(' ')));
}

// The moc output is included below because the class with Q_OBJECT is declared in this .cpp. Its
// slots and meta-object have to be compiled together with the class.
TMV14_OFFSCREEN_TEST_MAIN(TestTmv14ctl)
#include "test_tmv14ctl.moc"

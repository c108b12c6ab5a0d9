/*
 * Runs whole commissioning plans against a simulated bench and compares the bytes written, the
 * record file and the messages. A Folder holds the plan, its .cfg files and the record, and a
 * SimBench plays the adapters, the person changing them and the stop flag. A run reads the plan,
 * refuses it whole if faulty, skips rows the record has as verified, and writes and records the
 * rest in order. Because the record is what carries over, a test resumes a run by making a second
 * SimBench on the same Folder. Two tests start the built tmv14ctl program instead.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/commission.h"
#include "cli/commission_record.h"
#include "cli/plan.h"
#include "link/connection_options.h"
#include "link/sim_adapter.h"
#include "model/csv_table.h"
#include "model/hex_text.h"

using namespace tmv14;

namespace {

// Function 1 has mode 4 and scene 3, which gives 0x34, and device 12 gives 0x18 (12 shifted left
// by one). The mode of switch_1 counts from function 2's first mode: 3 plus 2 is code 5, jump
// through scenes, whose scene index 7 is stored as 8, giving 0x85. Group 5 gives 0x8A, 0x80 plus 5
// shifted left by one.
const QByteArray OfficeFile =
    "[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\nscene=3\n"
    "[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\nmode=3\nscene=7\n";
const QString OfficeBytes = QStringLiteral("34 18 85 8A");
// The scene=3 line has no effect because this mode has no scene, and function 2's bytes are zero
// because both inputs belong to function 1.
const QString CorridorBytes = QStringLiteral("01 18 00 00");  // mode=1: ON/OFF two-button

// The plan's folder: the .cfg files a plan names, and the plan and record themselves.
class Folder {
public:
    explicit Folder(const QString& under = QDir::tempPath())
        : dir_(under + "/test_commission_plan-XXXXXX") {
        Put("office.cfg", OfficeFile);
        Put("corridor.cfg", QByteArray(OfficeFile).replace("mode=4", "mode=1"));
        Put("outside.cfg", QByteArray(OfficeFile).replace("mode=4", "mode=12"));
        Put("notes.cfg", "[general]\nname=nothing to write\n");
    }

    // Truncates, so a test can replace a file between two runs. The file is closed on return,
    // before a run reads it. A failed QVERIFY marks the test as failed but returns from Put alone,
    // not from its caller.
    void Put(const QString& name, const QByteArray& content) const {
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QByteArray Get(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    std::filesystem::path Plan() const { return Path("plan.csv").toStdString(); }
    std::filesystem::path Record() const { return Path("record.csv").toStdString(); }

    // The record's rows below its header.
    std::vector<std::vector<std::string>> RecordRows() const {
        CsvError error;
        const auto table = ParseCsv(Get("record.csv").toStdString(), error);
        if (!table || table->records.empty()) {
            return {};
        }
        std::vector<std::vector<std::string>> rows;
        for (auto record = std::next(table->records.begin()); record != table->records.end();
             ++record) {
            rows.push_back(record->fields);
        }
        return rows;
    }

private:
    QTemporaryDir dir_;
};

// The simulator's bench with what a run needs around it; `onWait` is what the person at the
// bench does while the program waits (by default the next adapter or gateway comes).
struct SimBench {
    // The setup text lists the gateways in the order they come, joined with +, and with bus= names
    // a fixed bus. Without a bus the scan covers 0x01 to 0x7F and busNode stays empty, which is
    // also what the record then has as its adapter.
    explicit SimBench(const std::string& setup) : sim(Setup(setup)) {
        context.scanRange = sim.Setup().bus ? RegularAddresses : ScanRange{0x01, 0x7F};
        context.busStays = sim.Setup().bus.has_value();
        context.busNode = sim.Setup().bus.value_or("");
        context.stop = &stop;
    }

    static SimSetup Setup(const std::string& text) {
        std::string error;
        const auto setup = ParseSimSetup(text, error);
        return setup.value_or(SimSetup{});
    }

    cli::ExitCode Run(const Folder& folder, bool record = true) {
        return cli::CommissionPlan(context, folder.Plan(),
                                   record ? std::optional(folder.Record()) : std::nullopt);
    }

    // The four bytes of each register write, in order.
    QStringList Written() const {
        QStringList blocks;
        for (const SimCall& call : sim.Transcript()) {
            // The length is tested first, since bytes up to index 7 are read. The block starts at
            // index 4, after the 0x08 of its first register; other writes in the transcript, which
            // lack these marks, are passed over.
            if (call.op == SimCall::Op::Write && call.bytes.size() > 7 &&
                call.bytes[1] == 0xC0 + 6 && call.bytes[3] == 0x08) {
                blocks << QString::fromStdString(HexBytes(std::span(call.bytes).subspan(4, 4)));
            }
        }
        return blocks;
    }

    QString Err() const { return QString::fromStdString(err.str()); }

    // Declared before context, which is built from sim, out and err and needs them alive. context
    // also captures this, so a SimBench has to stay where it was built.
    SimAdapter sim;
    std::ostringstream out, err;
    volatile std::sig_atomic_t stop = 0;
    // context calls onWait through a lambda, so a test can put in its own function after
    // construction and the run will use it.
    std::function<void()> onWait = [this] { sim.ChangeAtBench(); };
    cli::Context context{sim, {}, [this] { onWait(); }, out, err};
};

// The field is a column of the record: 0 label, 1 time, 2 adapter, 3 address, 4 registers, 5
// settings, 6 outcome. A row too short for it throws instead of passing.
QStringList Labels(const std::vector<std::vector<std::string>>& rows, std::size_t field = 0) {
    QStringList labels;
    for (const auto& row : rows) {
        labels << QString::fromStdString(row.at(field));
    }
    return labels;
}

const QByteArray ThreeRows = "label,config\nA,office.cfg\nB,corridor.cfg\nC,office.cfg\n";

}  // namespace

class TestCommissionPlan : public QObject {
    Q_OBJECT

private slots:
    void plansRead_data();
    void plansRead();
    void faultyPlansRefusedWhole_data();
    void faultyPlansRefusedWhole();
    void eachRowWrittenAndRecorded_data();
    void eachRowWrittenAndRecorded();
    void failedGatewayTriedAgainOrSkipped_data();
    void failedGatewayTriedAgainOrSkipped();
    void stoppedRunGoesOnWhereItEnded();
    void recordsThatAreNotThisPlansRefused_data();
    void recordsThatAreNotThisPlansRefused();
    void lastLineWithoutItsEnd_data();
    void lastLineWithoutItsEnd();
    void changedConfigDoneAgain();
    void killedRunsLoseNoRow();
    void jsonTakesNamesThatAreNoUtf8();
    void toolPrintsJsonLines();
};

void TestCommissionPlan::plansRead_data() {
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("rows");  // label, bytes, address
    QTest::addColumn<char>("separator");
    const QStringList two{"1.04 Office west|" + OfficeBytes + "|-",
                          "1.05 Corridor|" + CorridorBytes + "|-"};
    QTest::newRow("commas") << QByteArray(
                                   "label,config\n1.04 Office west,office.cfg\n"
                                   "1.05 Corridor,corridor.cfg\n")
                            << two << ',';
    // The mark must not become part of the first column's name, and the semicolon inside the
    // quoted note must not split it. The third column is not one the plan uses and is left alone.
    QTest::newRow("German spreadsheet: semicolons, CR LF, mark, German header, notes")
        << QByteArray(
               "\xEF\xBB\xBF"
               "Bezeichnung;Konfiguration;Bemerkung\r\n1.04 Office west;office.cfg;\"Fenster; "
               "Nord\"\r\n1.05 Corridor;corridor.cfg;\r\n")
        << two << ';';
    // Two semicolons and two commas stand in the header, so counting them cannot settle the
    // separator. The blank line above does not pass for the header.
    QTest::newRow("semicolons with a header note of more commas, a blank first line")
        << QByteArray(
               "\nlabel;config;note (room, floor, axis)\n1.04 Office west;office.cfg;\n"
               "1.05 Corridor;corridor.cfg;\n")
        << two << ';';
    // Columns are found by name, not by place. Doubled quotes become one, and the address may be
    // decimal: 17 comes back as 0x11.
    QTest::newRow("quoted label with commas and quotes, addresses")
        << QByteArray(
               "config,address,label\noffice.cfg,0x10,\"1.04 \"\"West\"\", 2nd\"\ncorridor.cfg,"
               "17,B\n")
        << QStringList{"1.04 \"West\", 2nd|" + OfficeBytes + "|0x10",
                       "B|" + CorridorBytes + "|0x11"}
        << ',';
}

void TestCommissionPlan::plansRead() {
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, rows);
    QFETCH(char, separator);
    Folder folder;
    folder.Put("plan.csv", plan);
    std::vector<std::string> problems;
    const auto loaded = cli::LoadPlan(folder.Plan(), problems);
    QVERIFY2(loaded, problems.empty() ? "" : problems.front().c_str());
    QStringList shown;
    for (const cli::PlanRow& row : loaded->rows) {
        shown << QString::fromStdString(row.label + "|" + HexBytes(RegisterBytes(row.block)) + "|" +
                                        (row.address ? AddressText(*row.address) : "-"));
    }
    QCOMPARE(shown, rows);
    QCOMPARE(loaded->separator, separator);
}

void TestCommissionPlan::faultyPlansRefusedWhole_data() {
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("missing .cfg") << QByteArray("label,config\nA,office.cfg\nB,gone.cfg\n")
                                  << QStringList{
                                         "plan.csv:3: \"B\": gone.cfg: no such configuration file"};
    QTest::newRow("not a .cfg") << QByteArray("label,config\nA,notes.cfg\n")
                                << QStringList{"plan.csv:2: \"A\": notes.cfg: not a configuration"};
    QTest::newRow("value outside its list")
        << QByteArray("label,config\nA,office.cfg\nB,outside.cfg\n")
        << QStringList{"plan.csv:3: \"B\": outside.cfg: [switch_0] mode=12 is outside its list"};
    QTest::newRow("duplicate label, told on its second line")
        << QByteArray("label;config\nA;office.cfg\nB;office.cfg\nA;corridor.cfg\n")
        << QStringList{"plan.csv:4: \"A\": the label is on an earlier row too"};
    QTest::newRow("malformed line after a quoted line break")
        << QByteArray("label,config\n\"A\nnorth\",office.cfg\nB\"x,office.cfg\n")
        << QStringList{"plan.csv:4: a quote inside a field"};
    // 0x78 is refused although this bench has no fixed bus and its scan would go up to 0x7F: an
    // address in a plan has a narrower range than that scan. 0x07 below is refused at the lower
    // end.
    QTest::newRow("address outside the bus's range")
        << QByteArray("label,config,address\nA,office.cfg,0x78\n")
        << QStringList{"plan.csv:2: \"A\": "};
    // Reading goes on after a faulty row, so one run tells both faults; a row without a label is
    // named by its line.
    QTest::newRow("no label, and every fault told")
        << QByteArray("label,config\n,office.cfg\nB,\n")
        << QStringList{"plan.csv:2: no label", "plan.csv:3: \"B\": no .cfg named"};
    QTest::newRow("header without the columns")
        << QByteArray("room,file\nA,office.cfg\n")
        << QStringList{"plan.csv:1: the header names no label and config columns"};
    QTest::newRow("a label on two lines")
        << QByteArray("label,config\n\"A\nB\",office.cfg\n")
        << QStringList{"plan.csv:2: ", "a label on more than one line"};
    QTest::newRow("address told as the column's")
        << QByteArray("label,config,address\nA,office.cfg,0x07\n")
        << QStringList{"plan.csv:2: \"A\": address 0x07 is outside"};
    QTest::newRow("only a header")
        << QByteArray("label,config\n") << QStringList{"plan.csv: no gateway below the header"};
}

// A faulty plan writes nothing and starts no record.
void TestCommissionPlan::faultyPlansRefusedWhole() {
    QFETCH(QByteArray, plan);
    QFETCH(QStringList, problems);
    Folder folder;
    folder.Put("plan.csv", plan);
    SimBench bench("bench=ok+ok+ok");
    QCOMPARE(bench.Run(folder), cli::ExitCode::FileError);
    for (const QString& problem : problems) {
        QVERIFY2(bench.Err().contains(problem), qPrintable(bench.Err()));
    }
    QVERIFY(bench.Err().contains("nothing written"));
    QCOMPARE(bench.Written(), QStringList());
    QVERIFY(!QFile::exists(folder.Path("record.csv")));
}

void TestCommissionPlan::eachRowWrittenAndRecorded_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("adapter");
    QTest::addColumn<QString>("announced");
    QTest::addColumn<QString>("corridorMode");
    QTest::newRow("USB bench") << "bench=ok+ok+ok" << ThreeRows << LanguageEnglish << ""
                               << "tmv14ctl: next: B (corridor.cfg): connect its gateway\n"
                               << "ON/OFF";
    // All three rows may name 0x10, because the gateways are connected one after another.
    QTest::newRow("fixed bus, each gateway at its address")
        << "bus=/dev/i2c-1,bench=ok+ok+ok"
        << QByteArray(
               "label;config;address\nA;office.cfg;0x10\nB;corridor.cfg;0x10\nC;office.cfg;0x10\n")
        << LanguageEnglish << "/dev/i2c-1"
        << "tmv14ctl: next: B (corridor.cfg): connect its gateway\n"
        << "ON/OFF";
    QTest::newRow("fixed bus found by a scan, German")
        << "bus=/dev/i2c-1,bench=ok+ok+ok" << ThreeRows << LanguageGerman << "/dev/i2c-1"
        << "tmv14ctl: als Nächstes: B (corridor.cfg): sein Gateway anschließen\n"
        << "EIN/AUS";
}

// Each row's bytes go to its own gateway, in the plan's order, and the record has them.
void TestCommissionPlan::eachRowWrittenAndRecorded() {
    QFETCH(QString, setup);
    QFETCH(QByteArray, plan);
    QFETCH(int, language);
    QFETCH(QString, adapter);
    QFETCH(QString, announced);
    QFETCH(QString, corridorMode);
    Folder folder;
    folder.Put("plan.csv", plan);
    SimBench bench(setup.toStdString());
    bench.context.language = language;
    QCOMPARE(bench.Run(folder), cli::ExitCode::Success);
    const QStringList bytes{OfficeBytes, CorridorBytes, OfficeBytes};
    QCOMPARE(bench.Written(), bytes);
    const auto rows = folder.RecordRows();
    QCOMPARE(Labels(rows), (QStringList{"A", "B", "C"}));
    QCOMPARE(Labels(rows, 4), bytes);
    QCOMPARE(Labels(rows, 6), (QStringList{"verified", "verified", "verified"}));
    QCOMPARE(Labels(rows, 3), (QStringList{"0x10", "0x10", "0x10"}));
    QCOMPARE(Labels(rows, 2), (QStringList{adapter, adapter, adapter}));
    static const QRegularExpression isoTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    QVERIFY2(isoTime.match(QString::fromStdString(rows[0][1])).hasMatch(), rows[0][1].c_str());
    // The mode's name follows the language, while the words Function 1 and the summary line below
    // stay English in the German row too.
    QVERIFY2(rows[1][5].starts_with("Function 1: " + corridorMode.toStdString()),
             rows[1][5].c_str());
    QVERIFY2(bench.Err().contains(announced), qPrintable(bench.Err()));
    QVERIFY2(bench.out.str().ends_with("3 gateways: 3 verified\n"), bench.out.str().c_str());
    // Spreadsheets take the file for UTF-8 by its mark.
    QVERIFY(folder.Get("record.csv").startsWith("\xEF\xBB\xBFlabel"));
}

void TestCommissionPlan::failedGatewayTriedAgainOrSkipped_data() {
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("outcomes");  // label:outcome, in the record's order
    QTest::addColumn<QString>("left");          // what the summary says is next
    // Each attempt adds its own line, so A appears twice: the failure stays in the record and the
    // later verified line is the one that counts.
    QTest::newRow("tried again after the adapter was swapped")
        << QStringList{""} << true << 0
        << QStringList{"A:mismatch", "A:verified", "B:verified", "C:verified"} << "";
    QTest::newRow("an answer that is none is asked again")
        << QStringList{"maybe", "r"} << true << 0
        << QStringList{"A:mismatch", "A:verified", "B:verified", "C:verified"} << "";
    // A skipped row does not end the run, yet it costs the success code: 10 instead of 0, and the
    // summary names A as next although B and C are verified.
    QTest::newRow("skipped") << QStringList{"s"} << true << 10
                             << QStringList{"A:mismatch", "B:verified", "C:verified"}
                             << "2/3 rows verified; the next is line 2 (A)";
    QTest::newRow("quit") << QStringList{"q"} << true << 1 << QStringList{"A:mismatch"}
                          << "0/3 rows verified; the next is line 2 (A)";
    // 130 is the shell's usual code for a program ended by signal 2, 128 plus SIGINT.
    QTest::newRow("Ctrl-C at the question")
        << QStringList{"^C"} << true << 130 << QStringList{"A:mismatch"}
        << "0/3 rows verified; the next is line 2 (A)";
    // Without ask there is nobody to decide, so the run ends as if quit.
    QTest::newRow("no terminal: the failure's code")
        << QStringList{} << false << 1 << QStringList{"A:mismatch"} << "the next is line 2 (A)";
}

// The first adapter reads back other bytes; the person answers, swapping it for the next first.
void TestCommissionPlan::failedGatewayTriedAgainOrSkipped() {
    QFETCH(QStringList, answers);
    QFETCH(bool, terminal);
    QFETCH(int, exitCode);
    QFETCH(QStringList, outcomes);
    QFETCH(QString, left);
    Folder folder;
    folder.Put("plan.csv", ThreeRows);
    // Four gateways for three rows: when A is tried again, the first has failed, the second serves
    // the second try, and the third and fourth are for B and C.
    SimBench bench("bench=corrupt-readback+ok+ok+ok");
    QStringList questions;
    if (terminal) {
        bench.context.ask = [&](const std::string& question) -> std::optional<std::string> {
            questions << QString::fromStdString(question);
            // The swap waits for the last answer, so in the maybe row the bad gateway stays
            // connected until the question comes a second time.
            if (questions.size() == answers.size()) {
                bench.sim.ChangeAtBench();
            }
            // value gives an empty string beyond the list, which means try again; a question too
            // many therefore does not crash but shows in the count below.
            const QString answer = answers.value(questions.size() - 1);
            if (answer == "^C") {
                bench.stop = 1;
                return std::nullopt;
            }
            return answer.toStdString();
        };
    }
    QCOMPARE(static_cast<int>(bench.Run(folder)), exitCode);
    QStringList recorded;
    for (const auto& row : folder.RecordRows()) {
        recorded << QString::fromStdString(row[0] + ":" + row[6]);
    }
    QCOMPARE(recorded, outcomes);
    QCOMPARE(questions.size(), answers.size());
    if (terminal) {
        QVERIFY2(questions.first().startsWith("tmv14ctl: A: mismatch"), qPrintable(questions[0]));
    }
    QVERIFY2(bench.Err().contains(left), qPrintable(bench.Err()));
}

// Ctrl-C while the bench waits for the second gateway; the same command goes on there.
void TestCommissionPlan::stoppedRunGoesOnWhereItEnded() {
    Folder folder;
    folder.Put("plan.csv", ThreeRows);
    {
        SimBench bench("bench=ok+ok+ok");
        // A's gateway is there from the start, so the first wait comes before B, and the run has
        // to stop with one row recorded.
        bench.onWait = [&] { bench.stop = 1; };
        QCOMPARE(bench.Run(folder), cli::ExitCode::Interrupted);
        QCOMPARE(bench.Written(), QStringList{OfficeBytes});
        QVERIFY2(bench.Err().contains("1/3 rows verified; the next is line 3 (B)"),
                 qPrintable(bench.Err()));
    }
    QCOMPARE(Labels(folder.RecordRows()), QStringList{"A"});
    {
        // A's gateway is still connected: it reads back other bytes should anything write to it.
        SimBench bench("bench=corrupt-readback+ok+ok");
        QCOMPARE(bench.Run(folder), cli::ExitCode::Success);
        QCOMPARE(bench.Written(), (QStringList{CorridorBytes, OfficeBytes}));
        // Matched from the start, since the order matters: where the run resumes, which gateway it
        // wants, and then that one is still connected and has to go first.
        QVERIFY2(bench.Err().startsWith("tmv14ctl: going on at line 3 (B): the record has 1/3 as "
                                        "verified\ntmv14ctl: next: B (corridor.cfg): connect its "
                                        "gateway\ntmv14ctl: a gateway is connected already"),
                 qPrintable(bench.Err()));
    }
    QCOMPARE(Labels(folder.RecordRows()), (QStringList{"A", "B", "C"}));
    SimBench finished("bench=ok");
    QCOMPARE(finished.Run(folder), cli::ExitCode::Success);
    QCOMPARE(finished.Written(), QStringList());
    QCOMPARE(finished.Err(),
             "tmv14ctl: the record has 3/3 rows as verified: the plan is finished\n");
}

void TestCommissionPlan::recordsThatAreNotThisPlansRefused_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("message");
    QTest::newRow("another plan's label")
        << QByteArray(
               "label,time,adapter,address,registers,settings,outcome\r\n"
               "A,t,a,0x10,34 18 85 8A,s,verified\r\nZ,t,a,0x10,34 18 85 8A,s,verified\r\n")
        << "record.csv:3: \"Z\" is no row of";
    QTest::newRow("the plan itself") << ThreeRows << "record.csv: not the record of a plan's run";
    // Without a closing line break this could pass for a record cut short by a crash, whose last
    // line may be dropped, so it has to be recognised as foreign before anything is cut.
    QTest::newRow("another CSV without a last line break")
        << QByteArray("a,b,c") << "record.csv: not the record of a plan's run";
}

// A file that is not this plan's record is left as it was, and nothing is written.
void TestCommissionPlan::recordsThatAreNotThisPlansRefused() {
    QFETCH(QByteArray, record);
    QFETCH(QString, message);
    Folder folder;
    folder.Put("plan.csv", ThreeRows);
    folder.Put("record.csv", record);
    SimBench bench("bench=ok+ok+ok");
    QCOMPARE(bench.Run(folder), cli::ExitCode::FileError);
    QVERIFY2(bench.Err().contains(message), qPrintable(bench.Err()));
    QCOMPARE(folder.Get("record.csv"), record);
    QCOMPARE(bench.Written(), QStringList());
}

void TestCommissionPlan::lastLineWithoutItsEnd_data() {
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("said");
    // The fifth field stops in the middle, so B is taken as not done and written again; the
    // dropped text is repeated in the message.
    QTest::newRow("cut short by a crash: dropped, and said")
        << QByteArray("B,t,a,0x10,01 18 0") << QStringList{CorridorBytes, OfficeBytes}
        << "its last line was cut short, never reported, and is dropped: B,t,a,0x10,01 18 0";
    // All seven fields are there, so the missing line end alone does not send B's gateway round
    // again.
    QTest::newRow("whole, saved without its line end: kept")
        << QByteArray("B,t,a,0x10,01 18 00 00,s,verified") << QStringList{OfficeBytes}
        << "going on at line 4 (C)";
}

// The row after the last line stands whole, and a whole row is not done again.
void TestCommissionPlan::lastLineWithoutItsEnd() {
    QFETCH(QByteArray, last);
    QFETCH(QStringList, written);
    QFETCH(QString, said);
    Folder folder;
    folder.Put("plan.csv", ThreeRows);
    const QByteArray whole =
        "\xEF\xBB\xBFlabel,time,adapter,address,registers,settings,outcome\r\n"
        "A,t,a,0x10,34 18 85 8A,s,verified\r\n";
    folder.Put("record.csv", whole + last);
    SimBench bench("bench=ok+ok+ok");
    QCOMPARE(bench.Run(folder), cli::ExitCode::Success);
    QCOMPARE(bench.Written(), written);
    QVERIFY2(bench.Err().contains(said), qPrintable(bench.Err()));
    QCOMPARE(Labels(folder.RecordRows()), (QStringList{"A", "B", "C"}));
    // A row appended straight behind the unended line would merge with it and change the count of
    // seven.
    for (const auto& row : folder.RecordRows()) {
        QCOMPARE(row.size(), std::size_t(7));
    }
}

// A .cfg changed after its row was verified: the row is done again with the new bytes.
void TestCommissionPlan::changedConfigDoneAgain() {
    Folder folder;
    folder.Put("plan.csv", ThreeRows);
    SimBench first("bench=ok+ok+ok");
    QCOMPARE(first.Run(folder), cli::ExitCode::Success);
    // corridor.cfg now encodes to the office bytes. The label and the old outcome still match, so
    // the registers column of the record is what reveals the change.
    folder.Put("corridor.cfg", OfficeFile);
    SimBench again("bench=ok+ok");
    QCOMPARE(again.Run(folder), cli::ExitCode::Success);
    QCOMPARE(again.Written(), QStringList{OfficeBytes});
    QVERIFY2(again.Err().contains("line 3 (B): its gateway got " + CorridorBytes +
                                  ", its .cfg now gives " + OfficeBytes + ": it is done again"),
             qPrintable(again.Err()));
}

// tmv14ctl killed the moment it has reported one to three gateways, and started again until the
// plan is finished: every gateway it reported is in the record by then, rows are whole, and each
// gateway is verified exactly once.
void TestCommissionPlan::killedRunsLoseNoRow() {
    Folder folder;
    QByteArray plan = "label,config\n";
    QStringList labels;
    for (int row = 1; row <= 30; ++row) {
        labels << QString("Room %1").arg(row);
        plan += labels.last().toUtf8() + ",office.cfg\n";
    }
    folder.Put("plan.csv", plan);
    const QString bench = "--simulate=bench=" + QStringList(labels.size(), "ok").join('+');
    // A report line is a first word, a label, the address and the outcome, two spaces apart. The
    // label needs .+ because names like Room 1 have a space.
    static const QRegularExpression verified(QStringLiteral("^\\S+  (.+)  0x10  verified$"));
    std::mt19937 random(7);
    QStringList reported;
    int runs = 0;
    for (bool finished = false; !finished && runs < 100; ++runs) {
        QProcess tool;
        tool.setWorkingDirectory(folder.Path(""));
        tool.start(QCoreApplication::applicationDirPath() + "/tmv14ctl",
                   {bench, "commission", "--plan", "plan.csv", "--record", "record.csv"});
        QVERIFY(tool.waitForStarted());
        // Taken now: a finished process has none, and kill(0) would end the test's own group.
        const auto pid = static_cast<pid_t>(tool.processId());
        const int killAt = std::uniform_int_distribution<int>(1, 3)(random);
        // canReadLine comes first, as lines already buffered bring no new data to wait for. The
        // inner loop takes all complete lines, so seen can pass killAt. No data means that the
        // program has ended, which finishes the loop, or that it was silent for ten seconds, which
        // fails the test.
        for (int seen = 0; seen < killAt && !finished;) {
            if (tool.canReadLine() || tool.waitForReadyRead(10000)) {
                while (tool.canReadLine()) {
                    const auto match = verified.match(QString::fromUtf8(tool.readLine()).trimmed());
                    if (match.hasMatch()) {
                        reported << match.captured(1);
                        ++seen;
                    }
                }
            } else {
                finished = tool.state() == QProcess::NotRunning;
                QVERIFY2(finished, "no line for 10 s");
            }
        }
        // SIGKILL cannot be caught, so the program gets no chance to flush or close anything, and
        // a row is found later only if it was handed to the system in time.
        if (!finished) {
            ::kill(pid, SIGKILL);
        }
        // The process has to be gone before its record is read, or it could still be writing.
        tool.waitForFinished();
        QStringList recorded;
        for (const auto& row : folder.RecordRows()) {
            recorded << QString::fromStdString(row[0]);
        }
        // reported grows over all runs, so this also catches a restart that loses rows recorded
        // earlier.
        for (const QString& label : reported) {
            QVERIFY2(recorded.contains(label), qPrintable(label + " reported, not recorded"));
        }
    }
    const auto rows = folder.RecordRows();
    QStringList recorded;
    for (const auto& row : rows) {
        QCOMPARE(row.size(), std::size_t(7));
        QCOMPARE(row[6], "verified");
        recorded << QString::fromStdString(row[0]);
    }
    QCOMPARE(recorded, labels);
    // Thirty rows at three a run take ten runs, and one more finds the plan finished; ten or fewer
    // would mean that kills came too late to interrupt the program.
    QVERIFY(runs > 10);
}

// A plan whose name is no UTF-8, under --json: the error is JSON, not a crash.
void TestCommissionPlan::jsonTakesNamesThatAreNoUtf8() {
    Folder folder;
    SimBench bench("bench=ok");
    bench.context.json = true;
    // \xE4 followed by a dot is not valid UTF-8, and nlohmann::json by default throws when it
    // writes out such text. The expected name has U+FFFD, the bytes EF BF BD, in its place; 9 is
    // the number of FileError.
    QCOMPARE(cli::CommissionPlan(bench.context, folder.Path("x").toStdString() + "\xE4.csv",
                                 std::nullopt),
             cli::ExitCode::FileError);
    const auto document = nlohmann::json::parse(bench.out.str());
    QCOMPARE(document["exitCode"], 9);
    QVERIFY(document["problems"][0].get<std::string>().ends_with(
        "\xEF\xBF\xBD.csv: no such plan file"));
}

// Through the program: --json gives each record row as a line, the summary last.
void TestCommissionPlan::toolPrintsJsonLines() {
    Folder folder;
    folder.Put("plan.csv", ThreeRows);
    QProcess tool;
    tool.setWorkingDirectory(folder.Path(""));
    tool.start(QCoreApplication::applicationDirPath() + "/tmv14ctl",
               {"--simulate=bench=ok+ok+ok", "--json", "commission", "--plan", "plan.csv",
                "--record", "record.csv"});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QList<QByteArray> lines = tool.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 4);
    const auto second = nlohmann::json::parse(lines[1].toStdString());
    QCOMPARE(second["label"], "B");
    QCOMPARE(second["registers"], CorridorBytes.toStdString());
    QCOMPARE(second["outcome"], "verified");
    QCOMPARE(second["adapter"], "simulated:0");
    QCOMPARE(second["line"], 3);
    const auto summary = nlohmann::json::parse(lines[3].toStdString());
    QCOMPARE(summary["finished"], true);
    QCOMPARE(summary["exitCode"], 0);
    QCOMPARE(folder.RecordRows().at(1).at(2), "simulated:0");
}

// QProcess and applicationDirPath need a QCoreApplication, which this macro creates and the
// appless one does not.
QTEST_GUILESS_MAIN(TestCommissionPlan)
#include "test_commission_plan.moc"

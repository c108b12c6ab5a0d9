/*
 * Clicks Connect, Disconnect, Write and Read over a simulated adapter and checks what each leaves
 * behind: the calls the adapter received, the boxes shown, and the icons, buttons and lists of the
 * dialog. Where one command's calls matter, the test connects first and clears the transcript, so
 * that it holds this command alone. Register bytes are checked both ways, from the choices to the
 * bytes written and from the bytes read to the choices. The warning about a lost adapter can end
 * the process, so one test runs that case in a child process of this same binary.
 */
#include <QProcess>
#include <QPushButton>
#include <map>

#include "support/offscreen_test_main.h"
#include "support/scripted_adapter.h"
#include "support/transcript.h"
#include "ui/dialog/dialog_fixture.h"
#include "ui/message_boxes.h"
#include "ui/widgets/accessible_widgets.h"

using namespace tmv14;

// Test data columns and QFETCH carry these types as meta types. The macro has to stand outside any
// namespace, hence the full names.
Q_DECLARE_METATYPE(tmv14::SimFault)
Q_DECLARE_METATYPE(tmv14::SimSetup)
Q_DECLARE_METATYPE(tmv14::RegisterBlock)

namespace {

// An empty list of devices gives a bus on which no address answers, and 0 adapters a computer
// without a dongle.
SimSetup Setup(std::initializer_list<int> devices, int adapters = 1,
               std::uint32_t product = ProductId::Small70) {
    SimSetup setup;
    setup.deviceAddresses = devices;
    setup.adapterCount = adapters;
    setup.productId = product;
    return setup;
}

// The cast gives QCOMPARE an int on both sides, since it does not compare values of different
// types.
int Count(const std::vector<SimCall>& calls, SimCall::Op op) {
    return static_cast<int>(std::ranges::count(calls, op, &SimCall::op));
}

// Lists the usable buttons in the fixed order of the ids below. The object names carry the IDC_
// prefix, which mid(4) drops: "IDC_WRITE" becomes "WRITE".
QString EnabledButtons(const DialogFixture& f) {
    QStringList names;
    for (int id : {IDC_CONNECT, IDC_DISCONNECT, IDC_WRITE, IDC_READ}) {
        if (f.Item(id)->isEnabled())
            names << f.Item(id)->objectName().mid(4);
    }
    return names.join(QLatin1Char(' '));
}

// Sets the registers in the simulated device itself, past the adapter, so the transcript gains no
// call. The setup must have a device at 0x10. Registers 8 to 11 are the four that a write fills,
// in the same order: mode and target of Function 1, then of Function 2.
void SetRegisters(DialogFixture& f, RegisterBlock block) {
    auto& registers = f.sim.Device(0x10)->registers;
    registers[8] = block.mode1;
    registers[9] = block.target1;
    registers[10] = block.mode2;
    registers[11] = block.target2;
}

const char* const NoGateway = "No DALI-Bridge found. Please check the connection.";

}  // namespace

class TestAdapterCommands : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every row, so the English texts expected below do not depend on
    // the locale of the machine.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void connectFindsGateway_data();
    void connectFindsGateway();
    void noAdapter();
    void twoAdapters();
    void noGatewayThenConnectAgain();
    void disconnect();
    void closeAndExitCloseTheAdapter();
    void writeOutcomes_data();
    void writeOutcomes();
    void writeFromStart();
    void lossDuringATransfer_data();
    void lossDuringATransfer();
    void readExamples_data();
    void readExamples();
    void readWithoutResultChangesNothing();
    void writeThenReadShowsTheSame();
    void deviceChangeWhileAttached();
    void unplugEndsTheProcess();
    void spokenResults_data();
    void spokenResults();
};

// The scan climbs from address 1 and stops at the first answer, so the number of probes equals the
// gateway's address: 16 for 0x10, 127 for 127. With devices at 0x50 and 0x10 the lower one wins,
// whatever their order in the setup. The last column is 0 for the product that gets no enable
// report.
void TestAdapterCommands::connectFindsGateway_data() {
    QTest::addColumn<SimSetup>("setup");
    QTest::addColumn<int>("gateway");
    QTest::addColumn<int>("probes");
    QTest::addColumn<int>("enableReports");
    QTest::newRow("gateway at 0x10") << Setup({0x10}) << 0x10 << 16 << 1;
    QTest::newRow("0x10 and 0x50, 64-byte")
        << Setup({0x50, 0x10}, 1, ProductId::Large73) << 0x10 << 16 << 1;
    QTest::newRow("only at 127, 0x3AC4") << Setup({127}, 1, ProductId::SmallC4) << 127 << 127 << 0;
    // The reply to the probe of address 5 (report 6) comes after its read timed out.
    SimSetup late = Setup({0x10});
    // Report 1 enables, so address n is probed by report n + 1. The late reply must not pass for
    // an answer of a later address: the scan still has to go on to 0x10.
    late.lateReport = 6;
    QTest::newRow("a late reply at an empty address") << late << 0x10 << 16 << 1;
}

void TestAdapterCommands::connectFindsGateway() {
    QFETCH(SimSetup, setup);
    QFETCH(int, gateway);
    QFETCH(int, probes);
    QFETCH(int, enableReports);
    Boxes boxes;
    DialogFixture f(setup);
    f.Click(IDC_CONNECT);
    QCOMPARE(f.dialog->m_gatewayAddr, std::optional(I2cAddress(gateway)));
    QVERIFY(f.dialog->m_hAdapter);
    // Each probe is one write: 1 + 16 = 17 writes for a gateway at 0x10, and 0 + 127 for the
    // product without an enable report.
    QCOMPARE(Count(f.sim.Transcript(), SimCall::Op::Write), enableReports + probes);
    // The timeout is set by the second call, ahead of the reports that wait for replies.
    QCOMPARE(f.sim.Transcript()[1].op, SimCall::Op::SetTimeout);
    QCOMPARE(f.sim.Transcript()[1].result, 1000u);
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconOk));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconOk));
    QCOMPARE(EnabledButtons(f), QString("DISCONNECT WRITE READ"));
    QVERIFY(boxes.shown.empty());
}

void TestAdapterCommands::noAdapter() {
    Boxes boxes;
    DialogFixture f(Setup({0x10}, 0));
    bool dongleFailWhileBoxOpen = false;
    // The handler runs while the box is open, the only moment at which the icon behind it can be
    // sampled; when Click returns, the box is already answered.
    boxes.onShow = [&](const auto&) {
        dongleFailWhileBoxOpen = f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconFail);
    };
    f.Click(IDC_CONNECT);
    QCOMPARE(boxes.shown.size(), 1u);
    QCOMPARE(boxes.shown[0].text, QString("No or invalid USB-Dongle found."));
    QCOMPARE(boxes.shown[0].title, QString("TVM14 Vorozuzeviza"));
    QCOMPARE(boxes.shown[0].icon, MessageBox::Icon::Error);
    QVERIFY(dongleFailWhileBoxOpen);
    const auto& calls = f.sim.Transcript();
    QCOMPARE(calls[1].op, SimCall::Op::SetTimeout);
    QCOMPARE(calls[1].handle, nullptr);  // still called without a handle
    QCOMPARE(f.dialog->m_hAdapter, nullptr);
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconFail));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconFail));
    QCOMPARE(EnabledButtons(f), QString("CONNECT"));
}

void TestAdapterCommands::twoAdapters() {
    Boxes boxes;
    DialogFixture f(Setup({0x10}, 2));
    bool failWhileBoxOpen = false;
    // The dongle icon is the failure icon before any connect, so seeing it here shows that the
    // warning icon has not been set yet.
    boxes.onShow = [&](const auto&) {
        failWhileBoxOpen = f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconFail);
    };
    f.Click(IDC_CONNECT);
    QCOMPARE(boxes.Texts(), QStringList{"Too many USB-Dongles found. Please connect only one."});
    QVERIFY(failWhileBoxOpen);  // the box comes first, the icon after
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconWarn));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconFail));
    QCOMPARE(Count(f.sim.Transcript(), SimCall::Op::Write), 0);  // no enable report, no probe
    // The dialog keeps a handle although it refuses to go on, which is why the device change below
    // leads to an adapter call.
    QVERIFY(f.dialog->m_hAdapter);
    QCOMPARE(EnabledButtons(f), QString("CONNECT"));

    // A device change while that adapter stays attached: one re-open, nothing else.
    const AdapterHandle held = f.dialog->m_hAdapter;
    f.sim.ClearTranscript();
    f.sim.PlugIn();
    // The change is delivered through the event loop, so the call has to be waited for.
    QTRY_COMPARE(Count(f.sim.Transcript(), SimCall::Op::Open), 1);
    QCOMPARE(f.sim.Transcript().size(), 1u);
    QCOMPARE(f.dialog->m_hAdapter, held);
    QCOMPARE(boxes.shown.size(), 1u);
}

void TestAdapterCommands::noGatewayThenConnectAgain() {
    Boxes boxes;
    DialogFixture f(Setup({}));
    f.Click(IDC_CONNECT);
    QCOMPARE(boxes.Texts(), QStringList{NoGateway});
    // One enable report, then one probe for each address from 1 to 127, as none answers.
    QCOMPARE(Count(f.sim.Transcript(), SimCall::Op::Write), 1 + 127);
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconOk));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconFail));
    QCOMPARE(EnabledButtons(f), QString("CONNECT"));
    const AdapterHandle first = f.dialog->m_hAdapter;
    QVERIFY(first);

    f.sim.ClearTranscript();
    f.Click(IDC_CONNECT);
    QCOMPARE(f.sim.Transcript().front().op, SimCall::Op::Open);
    // Connecting again does not close the handle held from the first attempt; the open gives the
    // same one back.
    QCOMPARE(Count(f.sim.Transcript(), SimCall::Op::Close), 0);
    QCOMPARE(f.dialog->m_hAdapter, first);  // the same adapter, still attached
    QCOMPARE(boxes.Texts(), (QStringList{NoGateway, NoGateway}));
}

void TestAdapterCommands::disconnect() {
    Boxes boxes;
    DialogFixture f;
    f.Click(IDC_CONNECT);
    const AdapterHandle handle = f.dialog->m_hAdapter;
    f.sim.ClearTranscript();
    f.Click(IDC_DISCONNECT);
    // The transcript was cleared after the connect, so this one call is all that Disconnect sends:
    // nothing is written to the gateway.
    QCOMPARE(f.sim.Transcript().size(), 1u);
    QCOMPARE(f.sim.Transcript()[0].op, SimCall::Op::Close);
    QCOMPARE(f.sim.Transcript()[0].handle, handle);
    QCOMPARE(f.dialog->m_hAdapter, nullptr);
    QVERIFY(!f.dialog->m_gatewayAddr);
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconFail));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconFail));
    QCOMPARE(EnabledButtons(f), QString("CONNECT"));
    QVERIFY(boxes.shown.empty());
}

void TestAdapterCommands::closeAndExitCloseTheAdapter() {
    {
        DialogFixture f;
        f.dialog->close();
        QCOMPARE(f.sim.Transcript().back().op, SimCall::Op::Close);
        // Closing the dialog calls the adapter's close even when nothing was connected, then with
        // a null handle.
        QCOMPARE(f.sim.Transcript().back().handle, nullptr);
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));
    }
    {
        Boxes boxes;
        DialogFixture f;
        f.Click(IDC_CONNECT);
        f.Click(IDC_TARGET_SINGLE1);
        f.Command("ID_FILE_EXIT");
        QCOMPARE(f.sim.Transcript().back().op, SimCall::Op::Close);
        QCOMPARE(f.sim.Transcript().back().handle, f.dialog->m_hAdapter);
        QVERIFY(!f.dialog->isVisible());
        // Exit from the menu ends the dialog as accepted, while closing the window above counts as
        // rejected.
        QCOMPARE(f.dialog->result(), int(QDialog::Accepted));
        // The members number the targets 0 for all, 1 for single and 2 for group, so the radio
        // clicked above has reached its member by the time the dialog ends.
        QCOMPARE(f.dialog->m_nTarget1, 1);
    }
}

void TestAdapterCommands::writeOutcomes_data() {
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::newRow("verified") << SimFault::None << "Settings transferred successfully." << false;
    QTest::newRow("short write") << SimFault::ShortWrite << "Error when transferring the settings"
                                 << true;
    QTest::newRow("mismatch") << SimFault::CorruptReadBack << "Error when transferring the settings"
                              << true;
    // A write is verified by reading the registers back, so a missing reply gets the text of a
    // failed read, unlike a short write or a mismatch.
    QTest::newRow("no read-back") << SimFault::LostReply
                                  << "An error occurred while reading the DALI-Gateway." << true;
}

void TestAdapterCommands::writeOutcomes() {
    QFETCH(SimFault, fault);
    QFETCH(QString, text);
    QFETCH(bool, error);
    Boxes boxes;
    DialogFixture f;
    f.Click(IDC_CONNECT);
    // The fault is set after the connect, which therefore runs undisturbed and leaves Write
    // enabled.
    f.sim.SetFault(fault);
    // Function 1 on GO to scene 5 on group 3, Function 2 on ON/OFF on device 10.
    Play(f, "mode1=4 scene1=5 GROUP1R group1=3 mode2=1 SINGLE2R device2=10");
    f.sim.ClearTranscript();
    f.Click(IDC_WRITE);
    // 0x20 is address 0x10 shifted left by one and 0x08 the first register. 0x54 holds scene 5 in
    // the high half and mode 4 in the low half. 0x86 is group 3: 0x80 plus 3 shifted left by one.
    // Function 2's modes are coded from 2 up, so entry 1 gives 0x03, and device 10 shifted left by
    // one is 0x14.
    QCOMPARE(Transfers(f.sim.Transcript()).first(),
             WriteLine({0x02, 0xC6, 0x20, 0x08, 0x54, 0x86, 0x03, 0x14}, 8));
    QCOMPARE(boxes.shown.size(), 1u);
    QCOMPARE(boxes.shown[0].text, text);
    QCOMPARE(boxes.shown[0].title, QString("TVM14 Vorozuzeviza"));
    QCOMPARE(boxes.shown[0].icon, error ? MessageBox::Icon::Error : MessageBox::Icon::Information);

    // The box speaks the current language.
    f.Command("ID_LANGUAGE_GERMAN");
    // The second write uses the connection still open; with the fault gone it succeeds, so a
    // German text is due for the success box as well.
    f.sim.SetFault(SimFault::None);
    f.Click(IDC_WRITE);
    QCOMPARE(boxes.shown.back().text, QString("Einstellungen erfolgreich \u00FCbertragen."));
}

void TestAdapterCommands::writeFromStart() {
    Boxes boxes;
    DialogFixture f;
    f.Click(IDC_CONNECT);
    f.sim.ClearTranscript();
    f.Click(IDC_WRITE);
    // An untouched dialog sends mode 0 and target 0xFF, which stands for all. Function 2 is not
    // available behind a two-button mode, and both of its bytes go out as 0.
    QCOMPARE(Transfers(f.sim.Transcript()).first(),
             WriteLine({0x02, 0xC6, 0x20, 0x08, 0x00, 0xFF, 0x00, 0x00}, 8));
    QCOMPARE(boxes.Texts(), QStringList{"Settings transferred successfully."});
}

// The numbers count reports from the start of the simulation. 8 falls on the probe of address 7,
// in the middle of the scan; 18 lets the whole connect pass and hits the first report of the read.
void TestAdapterCommands::lossDuringATransfer_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("button");
    // 0x3A70, gateway at 0x10: report 1 enables, 2 to 17 probe, 18 points at the registers.
    QTest::newRow("connect") << "unplug=8" << IDC_CONNECT;
    // This fault has to spare the reports of the connect, because the test connects first and
    // expects a single box in all.
    QTest::newRow("write") << "fault=unplug-on-write" << IDC_WRITE;
    QTest::newRow("read") << "unplug=18" << IDC_READ;
}

// A transfer that fails because the adapter was pulled out gets the lost adapter's warning, not
// the box of a failed write, read or scan.
void TestAdapterCommands::lossDuringATransfer() {
    QFETCH(QString, setup);
    QFETCH(int, button);
    std::string error;
    Boxes boxes;
    boxes.answer = MessageBox::Answer::Failed;  // keeps the process alive here
    DialogFixture f(*ParseSimSetup(setup.toStdString(), error));
    if (button != IDC_CONNECT) {
        // Write and Read are enabled only after a connect, so those rows need one that succeeds
        // first.
        f.Click(IDC_CONNECT);
    }
    f.Click(button);
    QCOMPARE(boxes.Texts(),
             QStringList{"The connection was interrupted.\nAll unsaved data will be lost.\n"
                         "Please check the USB connection."});
    QCOMPARE(boxes.shown[0].title, QString("Connection lost"));
    QCOMPARE(boxes.shown[0].icon, MessageBox::Icon::Warning);
    // The handle is given up at once, which is what keeps the later notification silent.
    QCOMPARE(f.dialog->m_hAdapter, nullptr);
    if (button != IDC_CONNECT) {
        // Icons and buttons are left as they were.
        QCOMPARE(EnabledButtons(f), QString("DISCONNECT WRITE READ"));
        QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconOk));
    }
    // The notification that follows finds no adapter held and shows nothing more.
    QCoreApplication::processEvents();
    QCOMPARE(boxes.shown.size(), 1u);
}

// The bytes are mode and target of Function 1, then of Function 2. A mode byte has the mode in its
// low half and the scene in its high half. A target is 0xFF for all, a device number shifted left
// by one, or 0x80 plus a group number shifted left by one. The selections give list entries, with
// -1 for none.
void TestAdapterCommands::readExamples_data() {
    QTest::addColumn<RegisterBlock>("block");
    QTest::addColumn<QString>("enabled");     // Function 2 controls and scene lists that are usable
    QTest::addColumn<QString>("selections");  // mode1 scene1 device1 group1 / mode2 ... and targets
    QTest::addColumn<QString>("scene1");      // first entry of the refilled list, or ""
    // 0x75 is mode 5 with scene field 7; in this mode the field counts from 1, so entry 6 is
    // chosen. 0xFF means all. 0x06 is entry 4 of Function 2, whose codes start at 2, and 0x9E is
    // 0x80 plus 30, so group 15.
    QTest::newRow("0x75 0xFF 0x06 0x9E")
        << RegisterBlock{0x75, 0xFF, 0x06, 0x9E} << "SCENE1 RADIOS2 MODE2 GROUP2"
        << "5 6 0 0 / 4 -1 0 15 / targets 0 2"
        << "From 0 to 1";
    // Behind a two-button Function 1 every Function 2 control stays disabled, whatever its
    // bytes select.
    QTest::newRow("0x00 0xFF 0x00 0x00") << RegisterBlock{0x00, 0xFF, 0x00, 0x00} << ""
                                         << "0 -1 0 0 / -1 -1 0 0 / targets 0 1"
                                         << "";
    // Target 0x00 is device 0 and not "all", so both targets become 1 and the device list of
    // Function 1 is usable. Mode code 0 lies below Function 2's first code, 2, and selects
    // nothing.
    QTest::newRow("0x00 0x00 0x00 0x00") << RegisterBlock{0x00, 0x00, 0x00, 0x00} << "DEVICE1"
                                         << "0 -1 0 0 / -1 -1 0 0 / targets 1 1"
                                         << "";
    // 0x8A is 0x80 plus 10, so group 5 is selected in a list that stays disabled.
    QTest::newRow("two buttons, Function 2 on a group")
        << RegisterBlock{0x01, 0xFF, 0x00, 0x8A} << ""
        << "1 -1 0 0 / -1 -1 0 5 / targets 0 2"
        << "";
    // 0x34 has code 4 and scene 3: entry 2 of the mode list and entry 3 of the scene list, both
    // chosen though neither can be used.
    QTest::newRow("two buttons, Function 2 on a scene")
        << RegisterBlock{0x00, 0xFF, 0x34, 0xFF} << ""
        << "0 -1 0 0 / 2 3 0 0 / targets 0 0"
        << "";
    // No list entry has code 7, so the mode is left without a selection. The target is still taken
    // over: 0x14 is 20, so device 10.
    QTest::newRow("mode code 7") << RegisterBlock{0x07, 0x14, 0x00, 0xFF} << "DEVICE1"
                                 << "-1 -1 10 0 / -1 -1 0 0 / targets 1 0"
                                 << "";
    // The field counts from 1 in this mode, so 0 matches no entry. The scene list is filled and
    // enabled all the same, with nothing selected. 0x86 is group 3, and 0x02 is the first mode of
    // Function 2.
    QTest::newRow("jump with scene field 0")
        << RegisterBlock{0x05, 0x86, 0x02, 0xFF} << "SCENE1 GROUP1 RADIOS2 MODE2"
        << "5 -1 0 3 / 0 -1 0 0 / targets 2 0"
        << "From 0 to 1";
}

void TestAdapterCommands::readExamples() {
    QFETCH(RegisterBlock, block);
    QFETCH(QString, enabled);
    QFETCH(QString, selections);
    QFETCH(QString, scene1);
    Boxes boxes;
    DialogFixture f;
    f.Click(IDC_CONNECT);
    // The registers change behind the dialog's back after the connect, so only the read can bring
    // them to the screen.
    SetRegisters(f, block);
    f.Click(IDC_READ);
    QVERIFY(boxes.shown.empty());

    auto* dialog = f.dialog.get();
    QStringList usable;
    // The "all" radio stands for all three radios of Function 2 here, to keep the expected strings
    // short.
    for (auto [id, name] : {std::pair{IDC_SCENE1, "SCENE1"},
                            {IDC_DEVICE1, "DEVICE1"},
                            {IDC_GROUP1, "GROUP1"},
                            {IDC_TARGET_ALL2, "RADIOS2"},
                            {IDC_MODE2, "MODE2"},
                            {IDC_SCENE2, "SCENE2"},
                            {IDC_DEVICE2, "DEVICE2"},
                            {IDC_GROUP2, "GROUP2"}}) {
        if (f.Item(id)->isEnabled())
            usable << name;
    }
    QCOMPARE(usable.join(' '), enabled);
    auto index = [&](int id) { return QString::number(f.Item<QComboBox>(id)->currentIndex()); };
    QCOMPARE(QStringList({index(IDC_MODE1), index(IDC_SCENE1), index(IDC_DEVICE1),
                          index(IDC_GROUP1), "/", index(IDC_MODE2), index(IDC_SCENE2),
                          index(IDC_DEVICE2), index(IDC_GROUP2), "/", "targets",
                          QString::number(dialog->m_nTarget1), QString::number(dialog->m_nTarget2)})
                 .join(' '),
             selections);
    // value(0) gives an empty string for an empty list, which is what rows without scenes expect.
    QCOMPARE(f.Entries(IDC_SCENE1).value(0), scene1);
    // The radio groups show the members.
    dialog->UpdateData(true);
    QCOMPARE(QString("%1 %2").arg(dialog->m_nTarget1).arg(dialog->m_nTarget2),
             selections.section("targets ", 1));
}

void TestAdapterCommands::readWithoutResultChangesNothing() {
    // The scripted adapter gives back exactly the queued bytes, so the test can send a reply of
    // full length that carries no result.
    ScriptedAdapter adapter(ProductId::Small70);
    // The enable report has no reply to read, so the first read belongs to the probe of address 1
    // and the gateway is found there.
    adapter.replies.push_back({Padded({0x03, 0x02}, 8), 8});  // a device answers at address 1
    DeviceChangeSource deviceChanges;
    Boxes boxes;
    VER36UvadariradAza dialog(adapter, deviceChanges);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDC_CONNECT"), Qt::LeftButton);
    QCOMPARE(dialog.m_gatewayAddr, std::optional(I2cAddress(0x01)));

    auto* group1 = dialog.findChild<QRadioButton*>("IDC_TARGET_GROUP1");
    auto* mode1 = dialog.findChild<QComboBox*>("IDC_MODE1");
    // These choices differ from what the reply below holds: decoded, 0x75 would select mode 5 and
    // 0xFF the target "all". Any use of those bytes would therefore show.
    group1->setChecked(true);
    mode1->setCurrentIndex(3);
    // The register pointer's reply, then a full read reply whose byte 1 is 2.
    adapter.replies.push_back({Padded({0x02, 0x02}, 8), 8});
    adapter.replies.push_back({Padded({0x03, 0x02, 0x75, 0xFF, 0x06, 0x9E}, 8), 8});
    QTest::mouseClick(dialog.findChild<QPushButton*>("IDC_READ"), Qt::LeftButton);
    // Both replies are used up, so the read did get as far as the register bytes before it dropped
    // them.
    QVERIFY(adapter.replies.empty());
    QCOMPARE(mode1->currentIndex(), 3);
    // Mode 5 would have filled this list, as the first row of readExamples shows.
    QCOMPARE(dialog.findChild<QComboBox*>("IDC_SCENE1")->count(), 0);
    QVERIFY(group1->isChecked());
    QCOMPARE(dialog.m_nTarget1, 2);  // taken from the radios and set back on them
    QVERIFY(boxes.shown.empty());
}

void TestAdapterCommands::writeThenReadShowsTheSame() {
    Boxes boxes;
    DialogFixture f;
    f.Click(IDC_CONNECT);
    // Covers the less direct encodings together: a scene counted from 1 (entry 8 goes out as field
    // 9, byte 0x95), device 33 as 0x42, a mode of Function 2 coded from 2 with scene 11 (0xB4),
    // and group 14 as 0x9C.
    Play(f, "mode1=5 scene1=8 SINGLE1R device1=33 mode2=2 scene2=11 GROUP2R group2=14");
    f.Click(IDC_WRITE);
    QCOMPARE(boxes.Texts(), QStringList{"Settings transferred successfully."});

    // Collects the lists in play and both targets. The texts are compared and not the indexes, so
    // a scene list refilled with other entries would be noticed. UpdateData has to run before the
    // members are read, as they do not follow the radios by themselves.
    auto shown = [&] {
        QStringList state;
        for (int id : {IDC_MODE1, IDC_SCENE1, IDC_DEVICE1, IDC_MODE2, IDC_SCENE2, IDC_GROUP2}) {
            state << f.Item<QComboBox>(id)->currentText();
        }
        f.dialog->UpdateData(true);
        state << QString::number(f.dialog->m_nTarget1) << QString::number(f.dialog->m_nTarget2);
        return state;
    };
    const QStringList written = shown();
    // Moves both modes and both targets away from what was written; without this the last
    // comparison would hold even if the read did nothing.
    Play(f, "mode1=2 ALL1R mode2=0 ALL2R");
    f.Click(IDC_READ);
    QCOMPARE(shown(), written);
}

void TestAdapterCommands::deviceChangeWhileAttached() {
    Boxes boxes;
    DialogFixture f;
    f.sim.PlugIn();  // no handle held: no adapter call at all
    f.sim.Unplug();
    // Gives the two notifications time to arrive; an empty transcript right after the calls would
    // prove nothing.
    QTest::qWait(10);
    QCOMPARE(f.sim.Transcript().size(), 0u);

    f.Click(IDC_CONNECT);
    const AdapterHandle held = f.dialog->m_hAdapter;
    f.sim.ClearTranscript();
    f.sim.PlugIn();
    // The dialog reacts to a change by opening again. It gets the handle it already holds, so it
    // neither closes anything nor touches its buttons.
    QTRY_COMPARE(f.sim.Transcript().size(), 1u);
    QCOMPARE(f.sim.Transcript()[0].op, SimCall::Op::Open);
    QCOMPARE(f.dialog->m_hAdapter, held);
    QCOMPARE(EnabledButtons(f), QString("DISCONNECT WRITE READ"));
    QVERIFY(boxes.shown.empty());
}

// Answering the warning with OK ends the process, which would take the other tests along. The
// child does it instead, and this test judges it by its exit code and by what it printed.
void TestAdapterCommands::unplugEndsTheProcess() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {"--unplug-child"});
    QVERIFY(child.waitForFinished(30000));
    // The exit code means something only after a normal exit, so this check comes first.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    // The child prints just the first line of the box's text, so the match ends there.
    QVERIFY2(output.contains("box: Connection lost / The connection was interrupted."),
             qPrintable(output));
    QVERIFY2(output.contains("closed the lost adapter"), qPrintable(output));
}

// The child of unplugEndsTheProcess: connects, pulls the adapter, answers the warning with OK.
static int RunUnplugChild(const QStringList&) {
    DialogFixture f;
    // The handler answers in place of a real box, which nobody could click in the child. It refers
    // to the fixture, so it may only run while the fixture lives.
    MessageBox::SetHandler([&](const MessageBox::Box& box) {
        const auto& calls = f.sim.Transcript();
        // By the time the warning shows, the lost adapter must be closed and its handle forgotten.
        // The transcript is not empty here, as the connect has already made its calls.
        if (calls.back().op == SimCall::Op::Close && f.dialog->m_hAdapter == nullptr) {
            std::printf("closed the lost adapter\n");
        }
        std::printf("box: %s / %s\n", qPrintable(box.title),
                    qPrintable(box.text.section('\n', 0, 0)));
        // The output goes to a pipe and is therefore held in a buffer; flushing hands it to the
        // parent before the answer ends the process.
        std::fflush(stdout);
        return MessageBox::Answer::Ok;
    });
    f.Click(IDC_CONNECT);
    f.sim.Unplug();
    // The unplug is reported through the event loop, which runs during this wait.
    QTest::qWait(1000);
    return 0;  // the handler should have ended the process with 1
}

// The option is matched against the first argument. The child goes through the same setup as the
// tests, so it too runs offscreen and with its own temporary settings.
TMV14_OFFSCREEN_TEST_MAIN(TestAdapterCommands, {"--unplug-child", RunUnplugChild})

// What a screen reader is told after each command, which the screen shows only by images and
// changed lists, or not at all.
void TestAdapterCommands::spokenResults_data() {
    QTest::addColumn<SimSetup>("setup");
    QTest::addColumn<QStringList>("steps");  // buttons clicked, or "mode N" chosen in Function 1
    QTest::addColumn<QString>("said");       // the last thing said
    // The fault is there from the start, yet the connect must still find the gateway, or Read
    // would be disabled and the last thing said would be about the connection.
    SimSetup lostReply = Setup({0x10});
    lostReply.fault = SimFault::LostReply;
    QTest::newRow("Connect") << Setup({0x10}) << QStringList{"Connect"}
                             << "USB-Dongle: OK. DALI-Gateway: OK";
    QTest::newRow("Connect, no gateway")
        << Setup({}) << QStringList{"Connect"} << "USB-Dongle: OK. DALI-Gateway: Not connected";
    QTest::newRow("Connect, two adapters") << Setup({0x10}, 2) << QStringList{"Connect"}
                                           << "USB-Dongle: Not exactly one USB-Dongle. "
                                              "DALI-Gateway: Not connected";
    QTest::newRow("Read") << Setup({0x10}) << QStringList{"Connect", "Read"}
                          << "Settings read from the DALI-Gateway.";
    QTest::newRow("Read, no reply") << lostReply << QStringList{"Connect", "Read"}
                                    << "An error occurred while reading the DALI-Gateway.";
    QTest::newRow("Disconnect") << Setup({0x10}) << QStringList{"Connect", "Disconnect"}
                                << "USB-Dongle: Not connected. DALI-Gateway: Not connected";
    // The number is the entry of Function 1's mode list; entries 0 and 1 are the two-button modes,
    // which make Function 2 unavailable.
    QTest::newRow("a one-button mode")
        << Setup({0x10}) << QStringList{"mode 2"} << "Function 2: available";
    QTest::newRow("back to two buttons")
        << Setup({0x10}) << QStringList{"mode 3", "mode 1"} << "Function 2: unavailable";
    // A mode that leaves Function 2 as it was says nothing new.
    QTest::newRow("one-button to one-button")
        << Setup({0x10}) << QStringList{"mode 2", "Connect", "mode 3"}
        << "USB-Dongle: OK. DALI-Gateway: OK";
}

void TestAdapterCommands::spokenResults() {
    QFETCH(SimSetup, setup);
    QFETCH(QStringList, steps);
    QFETCH(QString, said);
    Boxes boxes;
    DialogFixture f(setup);
    const std::map<QString, int> buttons{
        {"Connect", IDC_CONNECT}, {"Read", IDC_READ}, {"Disconnect", IDC_DISCONNECT}};
    for (const QString& step : steps) {
        // The digits behind the blank are the entry: "mode 2" chooses entry 2. Any other step has
        // to be a key of the map, as at() throws for an unknown one.
        if (step.startsWith("mode "))
            f.Choose(IDC_MODE1, step.mid(5).toInt());
        else
            f.Click(buttons.at(step));
    }
    auto* announcer = f.dialog->findChild<Announcer*>();
    QVERIFY(announcer->isVisible());  // a notification is read as it shows
    // Each announcement replaces the one before, so the name holds just the text of the last step
    // that had something to say.
    QCOMPARE(announcer->accessibleName(), said);
}

#include "test_adapter_commands.moc"

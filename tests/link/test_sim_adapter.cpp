/*
 * Checks the simulated adapter that stands in for hardware: the setup text it is built from, its
 * handles and report lengths, the faults it can play and the way adapters or gateways change at a
 * bench. Most tests build a SimAdapter from a SimSetup, filled in directly or parsed from text,
 * and drive it through the same open, write, read and close calls as a real adapter.
 * ChangeAtBench() moves a bench on by one step at a time, so the order of calls in those tests is
 * part of what they check. Two tests leave the adapter aside and cover the subsystem filter and
 * the help text.
 */
#include <QtTest>

#include "link/device_watch.h"
#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"
#include "support/transcript.h"

using namespace tmv14;

// QTest needs the type registered to use it as a column, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::vector<Bytes>)

class TestSimAdapter : public QObject {
    Q_OBJECT

private slots:
    void parseSetup_data();
    void parseSetup();
    void handlesFollowTheAttachedAdapter();
    void nullHandleIsHarmless();
    void reportLengthOfEachProduct_data();
    void reportLengthOfEachProduct();
    void benchAndRegisterSetup_data();
    void benchAndRegisterSetup();
    void benchAdaptersComeAndGo();
    void benchGatewaysComeAndGoOnABus();
    void lostReadBackOnlyAfterAWrite();
    void lateAndCutShortReplies_data();
    void lateAndCutShortReplies();
    void busStaysOffUntilEnabled_data();
    void busStaysOffUntilEnabled();
    void watchedSubsystems();
    void helpNamesWhatParses();
};

// The columns hold what the parsed setup must contain. Latency has no column: the row with
// latency=5 shows that it is accepted, not that it is stored.
void TestSimAdapter::parseSetup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<uint>("product");
    QTest::addColumn<int>("adapters");
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("fault");
    QTest::newRow("empty is the default") << "" << true << 0x3A70u << 1 << QList<int>{0x10} << 0;
    // Product ids and addresses are read as hexadecimal, with or without 0x, and addresses are
    // joined by a plus sign, since the comma separates the settings.
    QTest::newRow("everything")
        << "product=0x3a73,adapters=2,devices=10+50+7F,fault=lost-reply,latency=5" << true
        << 0x3A73u << 2 << QList<int>{0x10, 0x50, 0x7F} << int(SimFault::LostReply);
    QTest::newRow("no devices") << "devices=none" << true << 0x3A70u << 1 << QList<int>{} << 0;
    // An id that is not a known product is still a valid setup; it lets a test simulate an adapter
    // the program does not recognise.
    QTest::newRow("unknown product id")
        << "product=3A72" << true << 0x3A72u << 1 << QList<int>{0x10} << 0;
    QTest::newRow("no adapter") << "adapters=0,fault=unplug-on-write" << true << 0x3A70u << 0
                                << QList<int>{0x10} << int(SimFault::UnplugOnWrite);
    // The values sit just outside what is allowed: 10000 needs more than 16 bits, and 80 lies one
    // above the highest address, 7F. Empty items count as errors too, as in 10+ or a lone comma,
    // and so does a trailing blank.
    for (const char* bad :
         {"product", "product=", "product=xyz", "product=10000", "adapters=5", "adapters=-1",
          "devices=0", "devices=80", "devices=10+", "devices=+10", "fault=melt", "latency=1001",
          "colour=red", ",", "adapters=1,,", "adapters=1 "}) {
        // The columns after false are fillers; the test returns before it fetches them.
        QTest::newRow(bad) << bad << false << 0u << 0 << QList<int>{} << 0;
    }
}

void TestSimAdapter::parseSetup() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    std::string error;
    const auto setup = ParseSimSetup(text.toStdString(), error);
    QCOMPARE(setup.has_value(), valid);
    // The error text is empty exactly when a setup is returned, so a caller can rely on either
    // one.
    QCOMPARE(error.empty(), valid);
    if (!valid) {
        return;
    }
    QFETCH(uint, product);
    QFETCH(int, adapters);
    QFETCH(QList<int>, devices);
    QFETCH(int, fault);
    QCOMPARE(setup->productId, product);
    QCOMPARE(setup->adapterCount, adapters);
    // Copied into a QList so that both sides have the type of the column; the order of the
    // addresses counts as well.
    QCOMPARE(QList<int>(setup->deviceAddresses.begin(), setup->deviceAddresses.end()), devices);
    QCOMPARE(int(setup->fault), fault);
}

void TestSimAdapter::handlesFollowTheAttachedAdapter() {
    SimSetup setup;
    setup.adapterCount = 2;
    SimAdapter sim(setup);
    int changes = 0;
    // Counts the announcements. Two calls of Unplug() and one of PlugIn() make the 3 checked at
    // the end; opening and closing handles add nothing.
    sim.SetDeviceChangeListener([&] { ++changes; });

    AdapterHandle first = sim.OpenAdapter();
    QVERIFY(first);
    QCOMPARE(sim.OpenAdapter(), first);  // same while attached
    QCOMPARE(sim.CountAdapters(), 2u);

    // Takes away the adapter in use. One of the two is left, so the next open succeeds, but with
    // another handle.
    sim.Unplug();
    QCOMPARE(changes, 1);
    AdapterHandle second = sim.OpenAdapter();
    QVERIFY(second && second != first);
    QCOMPARE(sim.GetAdapterProductId(first), 0u);  // a pulled adapter answers nothing
    std::uint8_t report[8] = {0x03, 0x02, 0x21};
    // The report is well formed and has the right length, so the 0 comes from the handle of the
    // pulled adapter.
    QCOMPARE(sim.WriteAdapterReport(first, 1, report, 8), 0u);

    // This was the last adapter: opening now gives null and the count is 0.
    sim.Unplug();
    QCOMPARE(sim.OpenAdapter(), nullptr);
    QCOMPARE(sim.CountAdapters(), 0u);

    // Closing and re-opening gives a fresh handle.
    sim.PlugIn();
    AdapterHandle third = sim.OpenAdapter();
    sim.CloseAdapter(third);
    AdapterHandle fourth = sim.OpenAdapter();
    QVERIFY(fourth && fourth != third);
    QCOMPARE(changes, 3);
}

void TestSimAdapter::nullHandleIsHarmless() {
    SimAdapter sim;
    std::uint8_t buffer[8] = {0x01, 0x01};
    // Neither this call nor the next returns anything to check; the test is that they come back.
    sim.CloseAdapter(nullptr);
    sim.SetAdapterReadTimeout(nullptr, 1000);
    QCOMPARE(sim.WriteAdapterReport(nullptr, 1, buffer, 8), 0u);
    QCOMPARE(sim.ReadAdapterReport(nullptr, 1, buffer, 8), 0u);
    QCOMPARE(sim.GetAdapterProductId(nullptr), 0u);
    // A report of the wrong length or pipe never leaves the host.
    AdapterHandle handle = sim.OpenAdapter();
    // The buffer holds a valid enable report, so length and pipe are the one reason for each 0.
    // The cases are one byte short, the wrong pipe and no bytes at all.
    QCOMPARE(sim.WriteAdapterReport(handle, 1, buffer, 7), 0u);
    QCOMPARE(sim.WriteAdapterReport(handle, 2, buffer, 8), 0u);
    QCOMPARE(sim.WriteAdapterReport(handle, 1, buffer, 0), 0u);
}

void TestSimAdapter::reportLengthOfEachProduct_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<uint>("taken");
    QTest::addColumn<uint>("refused");
    QTest::newRow("8-byte") << 0x3A70u << 8u << 64u;
    QTest::newRow("64-byte") << 0x3A73u << 64u << 8u;
    // An adapter the program does not know still has reports of its own size.
    QTest::newRow("unknown product") << 0x3A72u << 8u << 64u;
}

// Offers the same bytes at both lengths, so the length alone decides. The buffer has to hold 64
// bytes for this, even for a product with 8-byte reports.
void TestSimAdapter::reportLengthOfEachProduct() {
    QFETCH(uint, product);
    QFETCH(uint, taken);
    QFETCH(uint, refused);
    SimSetup setup;
    setup.productId = product;
    SimAdapter sim(setup);
    const AdapterHandle handle = sim.OpenAdapter();
    ReportBuffer buffer{EnableReport::Id, EnableReport::SwitchOn};
    QCOMPARE(sim.WriteAdapterReport(handle, AdapterPipe, buffer.data(), taken), taken);
    QCOMPARE(sim.WriteAdapterReport(handle, AdapterPipe, buffer.data(), refused), 0u);
}

void TestSimAdapter::benchAndRegisterSetup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QList<int>>("registers");
    QTest::addColumn<QStringList>("bench");  // gateway present and fault per adapter
    // Each adapter on the bench becomes one text: 1 or 0 for the gateway, a colon and the number
    // of the fault. A plain ok gives 1:0, and no-gateway gives 0:0.
    QTest::newRow("both") << "registers=54+86+03+14,bench=ok+no-gateway+corrupt-readback" << true
                          << QList<int>{0x54, 0x86, 0x03, 0x14}
                          << QStringList{"1:0", "0:0",
                                         "1:" + QString::number(int(SimFault::CorruptReadBack))};
    // Registers and bench may be left out; both lists are then empty.
    QTest::newRow("lost read-back")
        << "fault=lost-readback" << true << QList<int>{} << QStringList{};
    // Register values are hexadecimal bytes, so 100, which is 256, is out of range. A key with
    // nothing after the equals sign is refused, and so is an empty item after a plus sign.
    for (const char* bad : {"registers=", "registers=100", "registers=1+", "bench=", "bench=melt",
                            "bench=ok+", "bus="}) {
        QTest::newRow(bad) << bad << false << QList<int>{} << QStringList{};
    }
}

void TestSimAdapter::benchAndRegisterSetup() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QList<int>, registers);
    QFETCH(QStringList, bench);
    std::string error;
    const auto setup = ParseSimSetup(text.toStdString(), error);
    QCOMPARE(setup.has_value(), valid);
    if (!valid) {
        return;
    }
    QCOMPARE(QList<int>(setup->presetRegisters.begin(), setup->presetRegisters.end()), registers);
    QStringList adapters;
    for (const SimBenchAdapter& adapter : setup->bench) {
        // The gateway flag prints as 1 or 0, which gives the form used in the bench column.
        adapters << QStringLiteral("%1:%2").arg(adapter.gateway).arg(int(adapter.fault));
    }
    QCOMPARE(adapters, bench);
}

// On a bus that stays, the person swaps the gateway: once a report was sent to it, it is
// disconnected, then the next is connected; the bus node and its handle stay, and nothing is
// announced.
void TestSimAdapter::benchGatewaysComeAndGoOnABus() {
    std::string error;
    const auto setup = ParseSimSetup("bus=/dev/i2c-1,registers=54,bench=ok+ok", error);
    QVERIFY2(setup, error.c_str());
    QCOMPARE(setup->bus.value_or(""), std::string("/dev/i2c-1"));
    SimAdapter sim(*setup);
    int changes = 0;
    sim.SetDeviceChangeListener([&] { ++changes; });
    const AdapterHandle handle = sim.OpenAdapter();
    sim.ChangeAtBench();  // nothing sent to it yet: stays
    // From here on reports go out, which is what allows the bench to take this gateway away.
    EnableI2C(sim, handle);
    QVERIFY(sim.Device(0x10));
    // Marks this gateway, so that the next one can be told from it: 0x99 must be gone and the
    // preset 0x54 back.
    sim.Device(0x10)->registers[8] = 0x99;
    QVERIFY(Probe(sim, handle, I2cAddress(0x10)) == ProbeResult::Answered);
    // First step of the swap: the gateway is gone while the handle stays valid, so the probe fails
    // for want of a device.
    sim.ChangeAtBench();
    QCOMPARE(sim.Device(0x10), nullptr);
    QVERIFY(Probe(sim, handle, I2cAddress(0x10)) != ProbeResult::Answered);
    // Second step: the next gateway is there. The old handle reaches it without being opened or
    // enabled again.
    sim.ChangeAtBench();
    QVERIFY(Probe(sim, handle, I2cAddress(0x10)) == ProbeResult::Answered);
    QCOMPARE(sim.Device(0x10)->registers[8], 0x54);  // a fresh gateway
    // Takes away the second and last gateway, which the probe has used. The call after it finds
    // nothing more to connect.
    sim.ChangeAtBench();
    sim.ChangeAtBench();
    QCOMPARE(sim.Device(0x10), nullptr);  // no more
    QCOMPARE(sim.CountAdapters(), 1u);
    QVERIFY(!sim.AdapterGone(handle));
    // Unlike swapped adapters, swapped gateways leave the bus in place, so the listener is not
    // called.
    QCOMPARE(changes, 0);
}

// A person at a bench, while the program waits: a used adapter is pulled out, then the next
// one, with a fresh gateway, is plugged in.
void TestSimAdapter::benchAdaptersComeAndGo() {
    std::string error;
    // Three adapters come one after the other, the second without a gateway. Not more than one is
    // plugged in at a time, so the count is 1 or 0.
    SimAdapter sim(*ParseSimSetup("registers=54+86+03+14,bench=ok+no-gateway+ok", error));
    int changes = 0;
    sim.SetDeviceChangeListener([&] { ++changes; });
    sim.ChangeAtBench();  // plugged in but not used yet: stays
    QCOMPARE(sim.CountAdapters(), 1u);
    AdapterHandle first = sim.OpenAdapter();
    QVERIFY(first);
    // The first preset value lands in register 8, the start of the register block.
    QCOMPARE(sim.Device(0x10)->registers[8], 0x54);
    sim.Device(0x10)->registers[8] = 0x99;
    QVERIFY(!sim.AdapterGone(first));
    // Opening the adapter was enough to count as use, though no report was sent; the bench now
    // pulls it out.
    sim.ChangeAtBench();
    QVERIFY(sim.AdapterGone(first));
    QCOMPARE(sim.OpenAdapter(), nullptr);
    QCOMPARE(sim.GetAdapterProductId(first), 0u);
    QCOMPARE(sim.CountAdapters(), 0u);

    sim.ChangeAtBench();  // the next one
    QCOMPARE(sim.CountAdapters(), 1u);
    AdapterHandle second = sim.OpenAdapter();
    QVERIFY(second && second != first);
    // The null comes from no-gateway in the setup; the adapter itself opened normally.
    QCOMPARE(sim.Device(0x10), nullptr);
    sim.CloseAdapter(second);  // closed is not gone
    QVERIFY(!sim.AdapterGone(second));
    // Pulls out the second adapter, although its handle is already closed, and then plugs in the
    // third.
    sim.ChangeAtBench();
    sim.ChangeAtBench();

    AdapterHandle third = sim.OpenAdapter();
    QVERIFY(third && third != second);
    QCOMPARE(sim.Device(0x10)->registers[8], 0x54);  // a fresh gateway
    sim.ChangeAtBench();
    sim.ChangeAtBench();
    QCOMPARE(sim.CountAdapters(), 0u);  // no more
    QCOMPARE(sim.OpenAdapter(), nullptr);
    // Pulled, plugged in, pulled, plugged in, pulled: five changes. The first call, before any
    // use, and the last, with an empty bench, announce nothing.
    QCOMPARE(changes, 5);
}

void TestSimAdapter::lostReadBackOnlyAfterAWrite() {
    SimSetup setup;
    setup.fault = SimFault::LostReadBack;
    setup.presetRegisters = {1, 2, 3, 4};
    SimAdapter sim(setup);
    AdapterHandle handle = sim.OpenAdapter();
    EnableI2C(sim, handle);
    // Reads work as long as nothing was written, so a program sees a normal gateway up to its
    // first write.
    QCOMPARE(ReadRegisterBlock(sim, handle, I2cAddress(0x10)), (RegisterBlock{1, 2, 3, 4}));
    // The write itself goes out, and the failure shows when the block is read back. Later reads
    // fail as well, as the next check shows.
    QCOMPARE(WriteRegisterBlock(sim, handle, I2cAddress(0x10), {5, 6, 7, 8}),
             WriteOutcome::ReadBackFailed);
    QCOMPARE(ReadRegisterBlock(sim, handle, I2cAddress(0x10)), std::nullopt);
}

// lateReport is the number of the report whose reply comes late, counted from 1, with 0 for none.
// Each step is a write, or a read when it is empty.
void TestSimAdapter::lateAndCutShortReplies_data() {
    QTest::addColumn<int>("lateReport");
    QTest::addColumn<bool>("shortWrite");
    QTest::addColumn<std::vector<Bytes>>("steps");  // each written, or read when empty
    QTest::addColumn<QStringList>("lines");         // "W<result>", "R:<reply>"

    const Bytes probe = Padded({0x03, 0x02, 0x21}, 8);
    const Bytes block = Padded({0x02, 0xC6, 0x20, 0x08, 0x54, 0x86, 0x03, 0x14}, 8);
    const Bytes read;
    const QString answered = "R:" + Hex(Padded({0x03, 0x02}, 8));
    // The first read gives up with nothing, the second gets the late reply, and the third shows
    // that it is handed out once.
    QTest::newRow("late: after the read that timed out")
        << 1 << false << std::vector{probe, read, read, read}
        << QStringList{"W8", "R:", answered, "R:"};
    // One reply comes back after the second probe, not two: that probe's own, while the late reply
    // to the first is dropped.
    QTest::newRow("late: stale once the next report is taken")
        << 1 << false << std::vector{probe, read, probe, read, read}
        << QStringList{"W8", "R:", "W8", answered, "R:"};
    // The probe is written in full and its reply left unread. The block write then returns 7, and
    // its reply, an 02 without a count, takes the place of the probe's.
    QTest::newRow("cut short: nothing went out, in place of the reply before")
        << 0 << true << std::vector{probe, block, read, read}
        << QStringList{"W8", "W7", "R:" + Hex(Padded({0x02}, 8)), "R:"};
}

// The simulator's faults on the replies: one that comes late, one for a write cut short.
void TestSimAdapter::lateAndCutShortReplies() {
    QFETCH(int, lateReport);
    QFETCH(bool, shortWrite);
    QFETCH(std::vector<Bytes>, steps);
    QFETCH(QStringList, lines);

    // Designated initializers have to follow the order of the fields. Those left out keep their
    // defaults, among them the device at 0x10 that the steps address.
    SimAdapter sim({.productId = ProductId::SmallC4,
                    .fault = shortWrite ? SimFault::ShortWrite : SimFault::None,
                    .lateReport = lateReport});
    const AdapterHandle handle = sim.OpenAdapter();
    QStringList seen;
    for (const Bytes& step : steps) {
        if (step.empty()) {
            ReportBuffer reply{};
            const auto count = sim.ReadAdapterReport(handle, AdapterPipe, reply.data(), 8);
            seen << "R:" + Hex(Bytes(reply.begin(), reply.begin() + count));
        } else {
            seen << QStringLiteral("W%1").arg(
                sim.WriteAdapterReport(handle, AdapterPipe, step.data(), 8));
        }
    }
    QCOMPARE(seen, lines);
    // A write cut short stores nothing.
    QCOMPARE(sim.Device(0x10)->registers[RegisterBlockFirstRegister], std::uint8_t{0});
}

// An adapter with an I2C switch leaves the bus alone until the enable report turns it on.
void TestSimAdapter::busStaysOffUntilEnabled_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("answers");
    QTest::newRow("read form, off") << 0x3A70u << false << false;
    QTest::newRow("read form, on") << 0x3A70u << true << true;
    QTest::newRow("write form, off") << 0x3A73u << false << false;
    QTest::newRow("write form, on") << 0x3A73u << true << true;
    // This product answers without EnableI2C(). It guards against a simulator that keeps every bus
    // off at the start.
    QTest::newRow("no switch") << 0x3AC4u << false << true;
}

void TestSimAdapter::busStaysOffUntilEnabled() {
    QFETCH(uint, product);
    QFETCH(bool, enabled);
    QFETCH(bool, answers);
    SimAdapter sim({.productId = product});
    const AdapterHandle handle = sim.OpenAdapter();
    // The one difference between the on and off rows; the probe and the device at 0x10 are the
    // same in both.
    if (enabled) {
        EnableI2C(sim, handle);
    }
    QCOMPARE(Probe(sim, handle, I2cAddress(0x10)) == ProbeResult::Answered, answers);
}

void TestSimAdapter::watchedSubsystems() {
    QVERIFY(IsWatchedSubsystem("hidraw"));
    QVERIFY(IsWatchedSubsystem("usb"));
    QVERIFY(IsWatchedSubsystem("i2c-dev"));
    // The match is on the whole name and its case: usbmisc begins with usb, and i2c is the
    // beginning of i2c-dev, yet neither is watched.
    for (const char* other : {"input", "block", "net", "", "usbmisc", "HIDRAW", "i2c"}) {
        QVERIFY2(!IsWatchedSubsystem(other), other);
    }
}

// The help offers every known product and accepts every fault name it offers, and the setup it
// calls the default is the one an empty SETUP gives.
void TestSimAdapter::helpNamesWhatParses() {
    const QString help = QString::fromStdString(SimSetupHelp());
    std::string error;
    for (const AdapterProduct& product : KnownProducts) {
        const QString id = QString::number(product.productId, 16).toUpper();
        QVERIFY2(help.contains(id), qPrintable(id));
    }

    // The test depends on the layout of the help: the fault names stand between this key and the
    // next setting, latency=.
    const QLatin1String faultsKey("fault=NAME");
    const qsizetype faultsStart = help.indexOf(faultsKey) + faultsKey.size();
    const qsizetype faultsEnd = help.indexOf(QLatin1String("latency="), faultsStart);
    // indexOf() returns -1 for a missing text. The key has 10 characters, so a missing key gives a
    // start of 9 and fails the first condition; a missing end fails the second.
    QVERIFY(faultsStart >= faultsKey.size() && faultsEnd > faultsStart);
    // The remark is cut out before the split; otherwise it would stay attached to a name and the
    // parser would refuse it.
    QStringList faults = help.mid(faultsStart, faultsEnd - faultsStart)
                             .remove(QLatin1String("(default)"))
                             .split(QLatin1Char(','));
    // Splitting text without a comma gives one item, so this makes sure that a real list was
    // found.
    QVERIFY(faults.size() > 1);
    for (const QString& fault : faults) {
        // Trimming removes the blanks and line breaks that the help puts around the names.
        QVERIFY2(ParseSimSetup("fault=" + fault.trimmed().toStdString(), error), qPrintable(fault));
    }

    // Taken from the parser and not written out here, so the sentence in the help has to follow
    // when a default changes.
    const SimSetup defaults = *ParseSimSetup("", error);
    const QString product = QString::number(defaults.productId, 16).toUpper();
    // The default setup must name at least one device for this; at() throws on an empty list.
    const QString device = QString::number(defaults.deviceAddresses.at(0), 16).toUpper();
    QVERIFY(help.contains(QStringLiteral("Without SETUP: one %1 adapter with the gateway at "
                                         "address %2.")
                              .arg(product, device)));
}

// Runs without an application object and its event loop; the simulator is driven by direct calls.
QTEST_APPLESS_MAIN(TestSimAdapter)
#include "test_sim_adapter.moc"

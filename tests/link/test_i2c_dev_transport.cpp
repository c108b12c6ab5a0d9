/*
 * Runs the connect, write and read transactions over the i2c-dev adapter on a simulated bus, and
 * compares what reaches the bus with expected transcripts. The simulated system logs its ioctls as
 * text lines such as "10 W 08" or "10 R 4", and its fault hook can make a chosen message fail or
 * remove the node on the way. Tests connect first, since transfers need the handle, and clear the
 * log where a later step is compared alone. One test also plays the same session on SimAdapter and
 * expects identical reports and replies from both.
 */
#include <QtTest>

#include <cerrno>

#include "link/connect.h"
#include "link/i2c_bus_open.h"
#include "link/i2c_dev_transport.h"
#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"
#include "sim_i2c_dev.h"
#include "support/scan_ranges.h"

using namespace tmv14;

// These declarations let the types be columns of the test tables; QFETCH cannot return them
// without.
Q_DECLARE_METATYPE(tmv14::WriteOutcome)
Q_DECLARE_METATYPE(tmv14::RegisterBlock)
Q_DECLARE_METATYPE(tmv14::ConnectOutcome)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

constexpr RegisterBlock Example{0x54, 0x86, 0x03, 0x14};
// Differs from Example in all four bytes, so a read that returned an earlier written block could
// not pass for this one.
constexpr RegisterBlock Held{0x75, 0xFF, 0x06, 0x9E};

// The probes of a scan from address 1 up to `last`, each unanswered but the last.
QStringList ScanUpTo(int last) {
    QStringList lines;
    for (int address = 1; address <= last; ++address) {
        // The address is put in and raised to upper case before the suffix is added.
        // ScanUpTo(0x0B) thus ends with "0A R 2 ENXIO" and "0B R 2".
        lines << QStringLiteral("%1 R 2%2")
                     .arg(address, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(address == last ? "" : " ENXIO");
    }
    return lines;
}

// Passes every call on and keeps each report written and each reply read, with its result.
class Recorder final : public Adapter {
public:
    // Holds a reference, so the wrapped adapter has to outlive the recorder.
    explicit Recorder(Adapter& inner) : inner_(inner) {}
    QStringList lines;

    AdapterHandle OpenAdapter() override { return inner_.OpenAdapter(); }
    void CloseAdapter(AdapterHandle handle) override { inner_.CloseAdapter(handle); }
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe, std::uint8_t* buffer,
                                    std::uint32_t length) override {
        // The inner read comes first because the count and the bytes exist only after it.
        const auto count = inner_.ReadAdapterReport(handle, pipe, buffer, length);
        // Dumps the bytes received, not the length asked for, so the unused rest of the buffer
        // stays out of the comparison. A read without a reply is recorded as "R0:".
        lines << QStringLiteral("R%1:").arg(count) + Hex(buffer, count);
        return count;
    }
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                     const std::uint8_t* buffer, std::uint32_t length) override {
        const auto count = inner_.WriteAdapterReport(handle, pipe, buffer, length);
        // Here the whole report is dumped, whatever the count, so a refused write still shows what
        // was sent, after "W0:".
        lines << QStringLiteral("W%1:").arg(count) + Hex(buffer, length);
        return count;
    }
    std::uint32_t CountAdapters() override { return inner_.CountAdapters(); }
    std::uint32_t GetAdapterProductId(AdapterHandle handle) override {
        return inner_.GetAdapterProductId(handle);
    }
    void SetAdapterReadTimeout(AdapterHandle handle, std::uint32_t milliseconds) override {
        inner_.SetAdapterReadTimeout(handle, milliseconds);
    }
    bool AdapterGone(AdapterHandle handle) override { return inner_.AdapterGone(handle); }
    // The pause is noted but not carried out, which keeps the sessions fast. Its duration is not
    // recorded, so transcripts show where a pause falls, not how long it is.
    void Pause(std::chrono::milliseconds) override { lines << QStringLiteral("P"); }

private:
    static QString Hex(const std::uint8_t* bytes, std::uint32_t count) {
        QString hex;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Each byte brings its own leading space: 0x01 and 0xAB become " 01 ab", ready to
            // follow the colon.
            hex += QStringLiteral(" %1").arg(bytes[i], 2, 16, QLatin1Char('0'));
        }
        return hex;
    }
    Adapter& inner_;
};

// Connect, write the example block, read it back: the reports and replies as seen from above.
QStringList Session(Adapter& adapter) {
    Recorder recorder(adapter);
    const auto connected = ConnectGateway(recorder);
    // Added whatever the outcome, with 0 when there is no gateway, so a failed connection leaves a
    // line to compare too.
    recorder.lines << QStringLiteral("gateway %1")
                          .arg(connected.gateway ? AddressByte(*connected.gateway) : 0);
    // The gateway is dereferenced below, so the transfers have to wait for a connection that found
    // one. Their return values are dropped because the recorded reports and replies are what is
    // compared.
    if (connected.outcome == ConnectOutcome::Connected) {
        WriteRegisterBlock(recorder, connected.handle, *connected.gateway, Example);
        ReadRegisterBlock(recorder, connected.handle, *connected.gateway);
    }
    return recorder.lines;
}

}  // namespace

class TestI2cDevTransport : public QObject {
    Q_OBJECT

private slots:
    void scanWriteReadTranscript();
    void smbusTranscript();
    void repliesAsTheSimulatedAdapter_data();
    void repliesAsTheSimulatedAdapter();
    void writeFaults_data();
    void writeFaults();
    void readFaults_data();
    void readFaults();
    void scanFaults_data();
    void scanFaults();
    void scanRanges_data();
    void scanRanges();
    void handleFollowsTheNode();
    void reportsOfOtherLengthsOrWithoutHandle();
};

void TestI2cDevTransport::scanWriteReadTranscript() {
    // Two devices are present, but the scan has to stop at the lower one: the expected lines end
    // at 10 and 50 is not probed.
    DriverOnSimBus bus({0x10, 0x50});
    const auto connected = ConnectGateway(*bus.adapter);
    QCOMPARE(connected.outcome, ConnectOutcome::Connected);
    QCOMPARE(connected.gateway, std::optional(I2cAddress(0x10)));
    // I2C_TIMEOUT counts in units of 10 ms, so 100 is one second. It has to be set before the
    // first probe.
    QCOMPARE(Lines(bus.system->ioctls), QStringList{"TIMEOUT 100"} + ScanUpTo(0x10));

    bus.system->ioctls.clear();
    QCOMPARE(WriteRegisterBlock(*bus.adapter, connected.handle, I2cAddress(0x10), Example),
             WriteOutcome::Verified);
    // The block write carries start register 08 and four values, five bytes in all. The read-back
    // then sets the register pointer with a one-byte write and reads four bytes, which is how
    // Verified is reached.
    QCOMPARE(Lines(bus.system->ioctls), (QStringList{"10 W 08 54 86 03 14", "10 W 08", "10 R 4"}));
    QCOMPARE(bus.Registers(), Example);

    bus.system->ioctls.clear();
    // Changes the registers behind the driver's back, so the read below has to fetch them from the
    // device and cannot repeat what was written before.
    bus.Hold(Held);
    QCOMPARE(ReadRegisterBlock(*bus.adapter, connected.handle, I2cAddress(0x10)),
             std::optional(Held));
    QCOMPARE(Lines(bus.system->ioctls), (QStringList{"10 W 08", "10 R 4"}));
}

// On a bus without plain I2C, the same bytes go out as SMBus transfers.
void TestI2cDevTransport::smbusTranscript() {
    std::vector<std::string> trace;
    auto system = std::make_unique<SimI2cDevSystem>(std::vector<int>{0x10, 0x50});
    // Quick is offered on top of the needed functions, yet the scan has to probe with receive
    // byte, as the RECV lines below require.
    system->functions = SmbusFunctionsNeeded | I2C_FUNC_SMBUS_QUICK;
    // Taken before the move: the adapter owns the system from then on, and this reference stays
    // valid as long as the adapter lives.
    SimI2cDevSystem& sim = *system;
    const auto owned = MakeI2cDevAdapter(std::move(system), SimI2cDevSystem::NodePath, {},
                                         [&](const std::string& line) { trace.push_back(line); });
    Adapter& adapter = *owned;

    const auto connected = ConnectGateway(adapter);
    QCOMPARE(connected.gateway, std::optional(I2cAddress(0x10)));
    // The same scan as on plain I2C, but a receive byte fetches one byte where the plain probe
    // reads two.
    QStringList scan;
    for (int address = 1; address <= 0x10; ++address) {
        scan << QStringLiteral("%1 RECV%2")
                    .arg(address, 2, 16, QLatin1Char('0'))
                    .toUpper()
                    .arg(address == 0x10 ? "" : " ENXIO");
    }
    QCOMPARE(Lines(sim.ioctls), QStringList{"TIMEOUT 100"} + scan);
    QCOMPARE(QString::fromStdString(trace.front()),
             QStringLiteral("/dev/i2c-7 01 smbus receive byte failed: ENXIO (No such device or "
                            "address)"));

    sim.ioctls.clear();
    QCOMPARE(WriteRegisterBlock(adapter, connected.handle, I2cAddress(0x10), Example),
             WriteOutcome::Verified);
    // The register number travels as the SMBus command. The pointer write becomes a send byte, and
    // the block read names register 08 once more, which the plain read "10 R 4" does not.
    QCOMPARE(Lines(sim.ioctls),
             (QStringList{"10 WBLK 08 54 86 03 14", "10 SEND 08", "10 RBLK 08 4"}));
    QCOMPARE(
        QString::fromStdString(trace.back()),
        QStringLiteral("/dev/i2c-7 10 smbus read i2c block, command 08, length 4: 54 86 03 14"));

    sim.ioctls.clear();
    // The block occupies registers 8 to 11, matching command 08 and length 4 in the transfers.
    auto& registers = sim.bus.Device(0x10)->registers;
    registers[8] = Held.mode1;
    registers[9] = Held.target1;
    registers[10] = Held.mode2;
    registers[11] = Held.target2;
    QCOMPARE(ReadRegisterBlock(adapter, connected.handle, I2cAddress(0x10)), std::optional(Held));
    QCOMPARE(Lines(sim.ioctls), (QStringList{"10 SEND 08", "10 RBLK 08 4"}));

    // A controller may end a block early; what it left out must not pass for register bytes.
    sim.blockShortBy = 1;
    // Three of the four bytes arrive. The read gives no block at all, and the write below reports
    // ReadBackFailed, not Mismatch, since there is no complete block to compare.
    QCOMPARE(ReadRegisterBlock(adapter, connected.handle, I2cAddress(0x10)), std::nullopt);
    QCOMPARE(WriteRegisterBlock(adapter, connected.handle, I2cAddress(0x10), Example),
             WriteOutcome::ReadBackFailed);
}

void TestI2cDevTransport::repliesAsTheSimulatedAdapter_data() {
    QTest::addColumn<std::vector<int>>("devices");
    QTest::addColumn<bool>("smbusOnly");
    for (const bool smbusOnly : {false, true}) {
        // Goes into the row names, which would otherwise appear twice. The two passes over four
        // buses give eight rows.
        const char* bus = smbusOnly ? ", SMBus only" : "";
        QTest::addRow("gateway at 10%s", bus) << std::vector<int>{0x10} << smbusOnly;
        // The devices are listed in descending order, so the gateway found has to follow from the
        // scan order and not from the list.
        QTest::addRow("devices at 10 and 50%s", bus) << std::vector<int>{0x50, 0x10} << smbusOnly;
        QTest::addRow("device at 7F only%s", bus) << std::vector<int>{0x7F} << smbusOnly;
        QTest::addRow("empty bus%s", bus) << std::vector<int>{} << smbusOnly;
    }
}

void TestI2cDevTransport::repliesAsTheSimulatedAdapter() {
    QFETCH(std::vector<int>, devices);
    QFETCH(bool, smbusOnly);
    SimSetup setup;
    setup.productId = BusReportForm;
    setup.deviceAddresses = devices;
    SimAdapter simulated(setup);
    DriverOnSimBus bus(devices);
    if (smbusOnly) {
        // Has to be set before the session, whose connect is the first use of the adapter.
        bus.system->functions = SmbusFunctionsNeeded;
    }

    const QStringList expected = Session(simulated);
    // A session adds its gateway line even if nothing was exchanged. Without this check, two
    // nearly empty transcripts could agree and prove nothing.
    QVERIFY(expected.size() > 2);
    // The SMBus rows are held to the same transcript: the kind of transfer used on the bus must
    // not show in the reports and replies above it.
    QCOMPARE(Session(*bus.adapter), expected);
}

void TestI2cDevTransport::writeFaults_data() {
    QTest::addColumn<RegisterBlock>("written");
    QTest::addColumn<int>("failingLength");  // the message that fails: 5 block, 1 pointer, 4 read
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("nodeGone");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::addColumn<QStringList>("ioctls");

    // A failed block write does not end the sequence. The read-back still runs and finds registers
    // other than Example, so the outcome is Mismatch.
    QTest::newRow("block write not acknowledged")
        << Example << 5 << ENXIO << false << WriteOutcome::Mismatch
        << QStringList{"10 W 08 54 86 03 14 ENXIO", "10 W 08", "10 R 4"};
    QTest::newRow("block data not acknowledged")
        << Example << 5 << EREMOTEIO << false << WriteOutcome::Mismatch
        << QStringList{"10 W 08 54 86 03 14 EREMOTEIO", "10 W 08", "10 R 4"};
    // The read goes out even though the pointer was not set. It succeeds, but its four bytes are
    // not the block written, hence Mismatch and not ReadBackFailed.
    QTest::newRow("arbitration lost on the pointer write")
        << Example << 1 << EAGAIN << false << WriteOutcome::Mismatch
        << QStringList{"10 W 08 54 86 03 14", "10 W 08 EAGAIN", "10 R 4"};
    // Nothing was read back, whatever the zero-padded reply's bytes are.
    QTest::newRow("bus error on the read-back")
        << Example << 4 << EIO << false << WriteOutcome::ReadBackFailed
        << QStringList{"10 W 08 54 86 03 14", "10 W 08", "10 R 4 EIO"};
    QTest::newRow("time-out on the read-back")
        << Example << 4 << ETIMEDOUT << false << WriteOutcome::ReadBackFailed
        << QStringList{"10 W 08 54 86 03 14", "10 W 08", "10 R 4 ETIMEDOUT"};
    // The failed reply is padded with zeros and so equals the block written. Comparing the bytes
    // alone would report Verified; the failure of the read has to decide.
    QTest::newRow("zeros written, read-back not acknowledged")
        << RegisterBlock{0x00, 0x00, 0x00, 0x00} << 4 << ENXIO << false
        << WriteOutcome::ReadBackFailed
        << QStringList{"10 W 08 00 00 00 00", "10 W 08", "10 R 4 ENXIO"};
    // With the node gone the sequence ends at once: neither the pointer write nor the read
    // follows.
    QTest::newRow("node gone during the block write")
        << Example << 5 << ENODEV << true << WriteOutcome::AdapterLost
        << QStringList{"10 W 08 54 86 03 14 ENODEV"};
    QTest::newRow("node gone during the read-back")
        << Example << 4 << ENODEV << true << WriteOutcome::AdapterLost
        << QStringList{"10 W 08 54 86 03 14", "10 W 08", "10 R 4 ENODEV"};
}

void TestI2cDevTransport::writeFaults() {
    QFETCH(RegisterBlock, written);
    QFETCH(int, failingLength);
    QFETCH(int, error);
    QFETCH(bool, nodeGone);
    QFETCH(WriteOutcome, outcome);
    QFETCH(QStringList, ioctls);

    DriverOnSimBus bus;
    // Connects before the fault is installed, so the scan runs undisturbed. The lists compared
    // below hold no scan lines, so they rely on the log being empty after this call.
    const auto connected = bus.Connect();
    bus.system->fault = [&](const i2c_msg& message) {
        // The three messages of a write differ in length, which is enough to pick one out.
        // Returning 0 lets the others through.
        if (message.len != failingLength) {
            return 0;
        }
        if (nodeGone) {
            // The node is removed before the error is returned, so it is already missing when the
            // driver deals with the failure.
            bus.system->RemoveNode();
        }
        return error;
    };
    QCOMPARE(WriteRegisterBlock(*bus.adapter, connected.handle, *connected.gateway, written),
             outcome);
    QCOMPARE(Lines(bus.system->ioctls), ioctls);
}

void TestI2cDevTransport::readFaults_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("nodeGone");

    QTest::newRow("not acknowledged") << ENXIO << false;
    QTest::newRow("bus error") << EIO << false;
    QTest::newRow("time-out") << ETIMEDOUT << false;
    QTest::newRow("node gone") << ENODEV << true;
}

void TestI2cDevTransport::readFaults() {
    QFETCH(int, error);
    QFETCH(bool, nodeGone);

    DriverOnSimBus bus;
    const auto connected = bus.Connect();
    bus.Hold(Held);
    bus.system->fault = [&](const i2c_msg& message) {
        // Lets the pointer write through, so the failure hits the read that should deliver the
        // registers.
        if (!(message.flags & I2C_M_RD)) {
            return 0;
        }
        if (nodeGone) {
            bus.system->RemoveNode();
        }
        return error;
    };
    QVERIFY(!ReadRegisterBlock(*bus.adapter, connected.handle, *connected.gateway));
    // One pointer write and one failed read: the read is not tried again.
    QCOMPARE(bus.system->ioctls.size(), std::size_t{2});
    // A failed transfer alone must not count as a lost adapter. Of the four rows, just the one
    // that removes the node expects true.
    QCOMPARE(bus.adapter->AdapterGone(connected.handle), nodeGone);
}

void TestI2cDevTransport::scanFaults_data() {
    QTest::addColumn<int>("failingAddress");
    QTest::addColumn<int>("error");
    QTest::addColumn<ConnectOutcome>("outcome");
    // 0 stands for no gateway, matching the value_or in the test.
    QTest::addColumn<int>("gatewayAddress");
    QTest::addColumn<int>("lastProbed");

    // An error other than a missing acknowledgement counts as no answer from that address, and the
    // scan goes on to 0x7F.
    QTest::newRow("time-out at the gateway")
        << 0x10 << ETIMEDOUT << ConnectOutcome::NoGateway << 0 << 0x7F;
    QTest::newRow("bus error at the gateway")
        << 0x10 << EIO << ConnectOutcome::NoGateway << 0 << 0x7F;
    QTest::newRow("time-out at the first gateway, the second answers")
        << 0x10 << ETIMEDOUT << ConnectOutcome::Connected << 0x50 << 0x50;
    QTest::newRow("error at an empty address before the gateway")
        << 0x08 << EIO << ConnectOutcome::Connected << 0x10 << 0x10;
    // The bridge is pulled out: the scan ends there, not with "no gateway" 122 probes later.
    QTest::newRow("node gone at an empty address")
        << 0x05 << ENODEV << ConnectOutcome::AdapterLost << 0 << 0x05;
}

void TestI2cDevTransport::scanFaults() {
    QFETCH(int, failingAddress);
    QFETCH(int, error);
    QFETCH(ConnectOutcome, outcome);
    QFETCH(int, gatewayAddress);
    QFETCH(int, lastProbed);

    // The second device is put on the bus just for the row that expects it as gateway; in the
    // other rows 0x10 is alone.
    DriverOnSimBus bus(gatewayAddress == 0x50 ? std::vector<int>{0x10, 0x50}
                                              : std::vector<int>{0x10});
    bus.system->fault = [&](const i2c_msg& message) {
        if (message.addr == failingAddress && error == ENODEV) {
            bus.system->RemoveNode();
        }
        return message.addr == failingAddress ? error : 0;
    };
    const auto connected = ConnectGateway(*bus.adapter);
    QCOMPARE(connected.outcome, outcome);
    QCOMPARE(connected.gateway.value_or(I2cAddress(0)).Value(), gatewayAddress);
    // The last logged line names the last address probed: "7F R 2 ENXIO" gives "7F", which is 127.
    QCOMPARE(QString::fromStdString(bus.system->ioctls.back()).left(2).toInt(nullptr, 16),
             lastProbed);
}

void TestI2cDevTransport::scanRanges_data() {
    // These rows are shared, so their column names and types have to match the QFETCH lines of
    // scanRanges.
    AddScanRangeRows();
}

void TestI2cDevTransport::scanRanges() {
    QFETCH(QList<int>, devices);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, gateway);
    QFETCH(QList<int>, probed);

    DriverOnSimBus bus(std::vector<int>(devices.begin(), devices.end()));
    const auto connected = ConnectGateway(*bus.adapter, {}, ScanRange{first, last});
    QCOMPARE(connected.outcome, gateway ? ConnectOutcome::Connected : ConnectOutcome::NoGateway);
    QCOMPARE(connected.gateway.value_or(I2cAddress(0)).Value(), gateway);
    QList<int> addresses;
    for (const QString& line : Lines(bus.system->ioctls)) {
        // Skips the TIMEOUT line and keeps the two-byte probes, answered or not, since " R 2" also
        // matches "10 R 2 ENXIO".
        if (line.contains(QStringLiteral(" R 2"))) {
            addresses << line.left(2).toInt(nullptr, 16);
        }
    }
    // Has to come before front() and back(), which are undefined on an empty list.
    QVERIFY(!addresses.isEmpty());
    QCOMPARE((QList<int>{addresses.front(), addresses.back()}), probed);
    // The ends alone would not reveal a gap. A scan from 0x10 to 0x17 has to give 0x17 - 0x10 + 1
    // = 8 probes; an address left out or probed twice changes the count.
    QCOMPARE(addresses.size(), probed.back() - probed.front() + 1);
}

void TestI2cDevTransport::handleFollowsTheNode() {
    DriverOnSimBus bus;
    Adapter& adapter = *bus.adapter;
    const AdapterHandle first = adapter.OpenAdapter();
    QVERIFY(first);
    QCOMPARE(adapter.CountAdapters(), 1u);
    QCOMPARE(adapter.GetAdapterProductId(first), 0x3AC4u);
    // Opening again while the same node is in place returns the handle already held.
    QCOMPARE(adapter.OpenAdapter(), first);
    bus.system->group = 5;  // udev gives the node its group after the kernel made it
    QCOMPARE(adapter.OpenAdapter(), first);

    bus.system->ReplaceNode();  // plugged out and in between two device-change checks
    // The first handle was not closed. Opening has to notice by itself that the path now leads to
    // another node.
    const AdapterHandle second = adapter.OpenAdapter();
    QVERIFY(second);
    QVERIFY(second != first);

    QVERIFY(!adapter.AdapterGone(second));
    bus.system->RemoveNode();  // seen without a transfer, as the device watch asks
    QVERIFY(adapter.AdapterGone(second));
    QCOMPARE(adapter.CountAdapters(), 0u);
    QVERIFY(!adapter.OpenAdapter());

    adapter.CloseAdapter(second);
    // A closed handle no longer stands for an adapter, so its product id reads as 0.
    QCOMPARE(adapter.GetAdapterProductId(second), 0u);
    bus.system->ReplaceNode();
    const AdapterHandle third = adapter.OpenAdapter();
    // Handle values are not used again, even after a close, so a caller still keeping an old one
    // cannot mistake it for the new node.
    QVERIFY(third && third != first && third != second);

    // Replaced just after open(): the handle belongs to the node opened, now gone from the path.
    adapter.CloseAdapter(third);
    bool replaced = false;
    bus.system->afterOpen = [&] {
        // std::exchange returns the old value: false on the first open, which replaces the node,
        // and true afterwards. Without it the fifth open would be overtaken as well.
        if (!std::exchange(replaced, true)) {
            bus.system->ReplaceNode();
        }
    };
    const AdapterHandle fourth = adapter.OpenAdapter();
    QVERIFY(fourth);
    const AdapterHandle fifth = adapter.OpenAdapter();
    QVERIFY(fifth && fifth != fourth);
}

void TestI2cDevTransport::reportsOfOtherLengthsOrWithoutHandle() {
    DriverOnSimBus bus;
    Adapter& adapter = *bus.adapter;
    std::uint8_t buffer[64] = {ReadRequest::Id, 2, 0x21};
    // These two calls return nothing; the test is that they get through a null handle.
    adapter.CloseAdapter(nullptr);
    adapter.SetAdapterReadTimeout(nullptr, 1000);
    QCOMPARE(adapter.GetAdapterProductId(nullptr), 0u);
    QCOMPARE(adapter.WriteAdapterReport(nullptr, 1, buffer, 8), 0u);
    QCOMPARE(adapter.ReadAdapterReport(nullptr, 1, buffer, 8), 0u);

    const AdapterHandle handle = adapter.OpenAdapter();
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, buffer, 64), 0u);
    QCOMPARE(adapter.WriteAdapterReport(handle, 2, buffer, 8), 0u);
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, buffer, 0), 0u);
    // Three refused reports, by length 64, by pipe 2 and by length 0, moved nothing on the bus.
    // Opening issues no ioctl either, or the log would not be empty here.
    QVERIFY(bus.system->ioctls.empty());
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, buffer, 8), 0u);  // nothing was asked

    // The enable report moves nothing on the bus and has no reply.
    const std::uint8_t enable[8] = {EnableReport::Id, EnableReport::SwitchOn};
    // Accepted in full, as the count 8 says, but no reply is queued, so the read that follows
    // returns 0.
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, enable, 8), 8u);
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, buffer, 8), 0u);
    QVERIFY(bus.system->ioctls.empty());

    adapter.SetAdapterReadTimeout(handle, 1005);
    // 1005 ms is 100.5 units of 10 ms and is rounded up to 101, so the wait is not shorter than
    // asked.
    QCOMPARE(Lines(bus.system->ioctls), QStringList{"TIMEOUT 101"});
}

QTEST_APPLESS_MAIN(TestI2cDevTransport)
#include "test_i2c_dev_transport.moc"

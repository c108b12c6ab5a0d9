/*
 * Tests the driver that turns adapter reports into Linux I2C calls, mostly over a simulated system
 * that logs each call as a line of text such as "10 W 08". Tests connect through ConnectGateway,
 * read or write a register block, then compare the result and the log with what is expected. Bus
 * keeps a pointer to the simulated system inside the driver, so a test can inject faults, change
 * registers or swap the node while the driver runs. Recorder sits above the driver instead and
 * compares its replies with those of SimAdapter. The last test uses the real system calls on nodes
 * that are no bus.
 */
#include <QtTest>

#include <cerrno>
#include <fstream>

#include "link/connect.h"
#include "link/i2c_bus_open.h"
#include "link/i2c_dev_transport.h"
#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"
#include "sim_i2c_dev.h"

using namespace tmv14;

// Qt Test keeps the values of a data row in QVariants, so the types used with addColumn and QFETCH
// must be declared as metatypes. QList<int> and QStringList need no declaration, as Qt already
// knows them.
Q_DECLARE_METATYPE(tmv14::WriteOutcome)
Q_DECLARE_METATYPE(tmv14::RegisterBlock)
Q_DECLARE_METATYPE(tmv14::ConnectOutcome)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The fields go to registers 8 to 11 in this order: mode1, target1, mode2, target2. In the log
// this block therefore shows as "08 54 86 03 14", with the register number first.
constexpr RegisterBlock Example{0x54, 0x86, 0x03, 0x14};
// Differs from Example in each of the four bytes, so a read that returned the block written
// earlier would not pass for this one.
constexpr RegisterBlock Held{0x75, 0xFF, 0x06, 0x9E};
// Stands in a data row for a node that fails the functions query; openProblems maps it to an empty
// optional.
constexpr qulonglong AnswersNoFunctions = ~qulonglong{0};

QStringList Lines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& line : lines) {
        list << QString::fromStdString(line);
    }
    return list;
}

// The probes of a scan from address 1 up to `last`, each unanswered but the last.
QStringList ScanUpTo(int last) {
    QStringList lines;
    for (int address = 1; address <= last; ++address) {
        // The address is filled in and raised to upper case before the ending is added. Address 10
        // gives "0A R 2 ENXIO", and the last one, say 0x10, gives "10 R 2" with no error.
        lines << QStringLiteral("%1 R 2%2")
                     .arg(address, 2, 16, QLatin1Char('0'))
                     .toUpper()
                     .arg(address == last ? "" : " ENXIO");
    }
    return lines;
}

// The driver over the simulated bus, with the problems it reports.
struct Bus {
    explicit Bus(const std::vector<int>& devices = {0x10}) {
        auto owned = std::make_unique<SimI2cDevSystem>(devices);
        // The pointer is taken before ownership moves into the adapter. It stays usable only as
        // long as the adapter lives, so a test must not reset the adapter and then use system.
        system = owned.get();
        adapter =
            MakeI2cDevAdapter(std::move(owned), SimI2cDevSystem::NodePath,
                              [this](const std::string& problem) { problems.push_back(problem); });
    }
    // Connects and forgets the connect's ioctls.
    ConnectResult Connect() {
        const auto result = ConnectGateway(*adapter);
        // Clearing here lets a test compare the log from its own first call on, without the
        // time-out and the scan probes.
        system->ioctls.clear();
        return result;
    }
    RegisterBlock Registers(int address = 0x10) {
        // Looks directly into the simulated device and leaves no line in the log. The address must
        // be one given to the constructor, because the result of Device is dereferenced unchecked.
        const auto& registers = system->bus.Device(address)->registers;
        return {registers[8], registers[9], registers[10], registers[11]};
    }
    // Changes the registers behind the driver's back, so a later read can return these values only
    // by asking the bus.
    void Hold(const RegisterBlock& block, int address = 0x10) {
        auto& registers = system->bus.Device(address)->registers;
        registers[8] = block.mode1;
        registers[9] = block.target1;
        registers[10] = block.mode2;
        registers[11] = block.target2;
    }
    SimI2cDevSystem* system;
    std::unique_ptr<Adapter> adapter;
    std::vector<std::string> problems;
};

// Passes every call on and keeps each report written and each reply read, with its result.
class Recorder final : public Adapter {
public:
    // Keeps a reference, not ownership: the inner adapter must outlive the recorder.
    explicit Recorder(Adapter& inner) : inner_(inner) {}
    QStringList lines;

    AdapterHandle OpenAdapter() override { return inner_.OpenAdapter(); }
    void CloseAdapter(AdapterHandle handle) override { inner_.CloseAdapter(handle); }
    std::uint32_t ReadAdapterReport(AdapterHandle handle, std::uint32_t pipe, std::uint8_t* buffer,
                                    std::uint32_t length) override {
        const auto count = inner_.ReadAdapterReport(handle, pipe, buffer, length);
        // Only the bytes that really arrived are logged. With a count of 0 the line is just "R0:"
        // and the buffer is not looked at.
        lines << QStringLiteral("R%1:").arg(count) + Hex(buffer, count);
        return count;
    }
    std::uint32_t WriteAdapterReport(AdapterHandle handle, std::uint32_t pipe,
                                     const std::uint8_t* buffer, std::uint32_t length) override {
        const auto count = inner_.WriteAdapterReport(handle, pipe, buffer, length);
        // Unlike a read, a write logs all the bytes offered, even when the adapter took fewer; the
        // count in front shows the difference.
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
    // The one call that is not passed on. Logging it keeps the place of each pause comparable
    // between two adapters, while the tests do not have to wait.
    void Pause(std::chrono::milliseconds) override { lines << QStringLiteral("P"); }

private:
    static QString Hex(const std::uint8_t* bytes, std::uint32_t count) {
        QString hex;
        for (std::uint32_t i = 0; i < count; ++i) {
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
    // An address byte of 0 in this line means that no gateway was found. The line is added in
    // either case, so a transcript is not empty even without any reports.
    recorder.lines << QStringLiteral("gateway %1").arg(connected.gateway ? AddressByte(*connected.gateway) : 0);
    // The gateway is dereferenced below, which is allowed only after a successful connect.
    if (connected.outcome == ConnectOutcome::Connected) {
        // The results of the write and the read are dropped, since the transcript already holds
        // the bytes they are worked out from.
        WriteRegisterBlock(recorder, connected.handle, *connected.gateway, Example);
        ReadRegisterBlock(recorder, connected.handle, *connected.gateway);
    }
    return recorder.lines;
}

}  // namespace

class TestI2cDevAdapter : public QObject {
    Q_OBJECT

private slots:
    void scanWriteReadTranscript();
    void smbusTranscript();
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row that function adds.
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
    void openProblems_data();
    void openProblems();
    void handleFollowsTheNode();
    void reportsOfOtherLengthsOrWithoutHandle();
    void listBuses();
    void linuxCallsOnNodesThatAreNoBus();
};

void TestI2cDevAdapter::scanWriteReadTranscript() {
    // The second device at 0x50 must leave no trace: the scan ends at the first address that
    // answers.
    Bus bus({0x10, 0x50});
    const auto connected = ConnectGateway(*bus.adapter);
    QCOMPARE(connected.outcome, ConnectOutcome::Connected);
    QCOMPARE(connected.gateway, std::optional(I2cAddress(0x10)));
    // The time-out is set once, before the first probe. The kernel counts it in units of 10 ms, so
    // 100 is one second.
    QCOMPARE(Lines(bus.system->ioctls), QStringList{"TIMEOUT 100"} + ScanUpTo(0x10));

    bus.system->ioctls.clear();
    QCOMPARE(WriteRegisterBlock(*bus.adapter, connected.handle, I2cAddress(0x10), Example),
             WriteOutcome::Verified);
    // The write sends the register number and four data bytes in one message. Verifying takes two
    // more: one sets the register pointer back to 08, the other reads four bytes. Verified means
    // that these match what was written.
    QCOMPARE(Lines(bus.system->ioctls), (QStringList{"10 W 08 54 86 03 14", "10 W 08", "10 R 4"}));
    QCOMPARE(bus.Registers(), Example);

    bus.system->ioctls.clear();
    bus.Hold(Held);
    QCOMPARE(ReadRegisterBlock(*bus.adapter, connected.handle, I2cAddress(0x10)), std::optional(Held));
    QCOMPARE(Lines(bus.system->ioctls), (QStringList{"10 W 08", "10 R 4"}));
}

// On a bus without plain I2C, the same bytes go out as SMBus transfers.
void TestI2cDevAdapter::smbusTranscript() {
    std::vector<std::string> trace;
    auto system = std::make_unique<SimI2cDevSystem>(std::vector<int>{0x10, 0x50});
    // I2C_FUNC_I2C is absent from this set, which is what makes the driver choose SMBus transfers.
    system->functions = SmbusFunctionsNeeded | I2C_FUNC_SMBUS_QUICK;
    // Bus is not used here because it passes no trace callback. The reference is taken before the
    // move, after which system is null.
    SimI2cDevSystem& sim = *system;
    const auto owned = MakeI2cDevAdapter(std::move(system), SimI2cDevSystem::NodePath, {},
                                         [&](const std::string& line) { trace.push_back(line); });
    Adapter& adapter = *owned;

    const auto connected = ConnectGateway(adapter);
    QCOMPARE(connected.gateway, std::optional(I2cAddress(0x10)));
    QStringList scan;
    for (int address = 1; address <= 0x10; ++address) {
        // A probe is now a single SMBus receive byte, where plain I2C reads two bytes.
        scan << QStringLiteral("%1 RECV%2")
                    .arg(address, 2, 16, QLatin1Char('0'))
                    .toUpper()
                    .arg(address == 0x10 ? "" : " ENXIO");
    }
    QCOMPARE(Lines(sim.ioctls), QStringList{"TIMEOUT 100"} + scan);
    // The first trace line belongs to the probe of address 01, where nothing answers. It carries
    // the node, the address, the kind of transfer, and the error both as a symbol and as text.
    QCOMPARE(QString::fromStdString(trace.front()),
             QStringLiteral("/dev/i2c-7 01 smbus receive byte failed: ENXIO (No such device or "
                            "address)"));

    sim.ioctls.clear();
    QCOMPARE(WriteRegisterBlock(adapter, connected.handle, I2cAddress(0x10), Example), WriteOutcome::Verified);
    // The register number travels as the SMBus command and the four values as block data, which
    // puts the same five bytes on the wire as the plain write.
    QCOMPARE(Lines(sim.ioctls),
             (QStringList{"10 WBLK 08 54 86 03 14", "10 SEND 08", "10 RBLK 08 4"}));
    QCOMPARE(
        QString::fromStdString(trace.back()),
        QStringLiteral("/dev/i2c-7 10 smbus read i2c block, command 08, length 4: 54 86 03 14"));

    sim.ioctls.clear();
    auto& registers = sim.bus.Device(0x10)->registers;
    registers[8] = Held.mode1;
    registers[9] = Held.target1;
    registers[10] = Held.mode2;
    registers[11] = Held.target2;
    QCOMPARE(ReadRegisterBlock(adapter, connected.handle, I2cAddress(0x10)), std::optional(Held));
    QCOMPARE(Lines(sim.ioctls), (QStringList{"10 SEND 08", "10 RBLK 08 4"}));

    // A controller may end a block early; what it left out must not pass for register bytes.
    sim.blockShortBy = 1;
    QCOMPARE(ReadRegisterBlock(adapter, connected.handle, I2cAddress(0x10)), std::nullopt);
    // The outcome is ReadBackFailed, not Mismatch: with part of the block absent, nothing can be
    // said about what the registers hold.
    QCOMPARE(WriteRegisterBlock(adapter, connected.handle, I2cAddress(0x10), Example),
             WriteOutcome::ReadBackFailed);
}

void TestI2cDevAdapter::repliesAsTheSimulatedAdapter_data() {
    QTest::addColumn<std::vector<int>>("devices");
    QTest::addColumn<bool>("smbusOnly");
    // The same four buses run once with plain I2C and once with SMBus only, which makes eight
    // rows.
    for (const bool smbusOnly : {false, true}) {
        const char* bus = smbusOnly ? ", SMBus only" : "";
        QTest::addRow("gateway at 10%s", bus) << std::vector<int>{0x10} << smbusOnly;
        // The higher address is listed first, so the gateway found must depend on the scan order
        // and not on the order of the list.
        QTest::addRow("devices at 10 and 50%s", bus) << std::vector<int>{0x50, 0x10} << smbusOnly;
        // Makes the scan run to its very last address before it succeeds.
        QTest::addRow("device at 7F only%s", bus) << std::vector<int>{0x7F} << smbusOnly;
        QTest::addRow("empty bus%s", bus) << std::vector<int>{} << smbusOnly;
    }
}

void TestI2cDevAdapter::repliesAsTheSimulatedAdapter() {
    QFETCH(std::vector<int>, devices);
    QFETCH(bool, smbusOnly);
    SimSetup setup;
    setup.productId = BusReportForm;
    setup.deviceAddresses = devices;
    SimAdapter simulated(setup);
    Bus bus(devices);
    if (smbusOnly) {
        // Only the calls below the driver change with this. The reports seen above it must stay
        // the same, so both kinds of bus are held to one expected transcript.
        bus.system->functions = SmbusFunctionsNeeded;
    }

    const QStringList expected = Session(simulated);
    // Guards against an empty comparison: two sessions that exchanged no reports would be equal
    // and prove nothing.
    QVERIFY(expected.size() > 2);
    QCOMPARE(Session(*bus.adapter), expected);
}

void TestI2cDevAdapter::writeFaults_data() {
    QTest::addColumn<RegisterBlock>("written");
    // The three messages of a verified write differ in length, so the length alone is enough to
    // pick the one to fail.
    QTest::addColumn<int>("failingLength");  // the message that fails: 5 block, 1 pointer, 4 read
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("nodeGone");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::addColumn<QStringList>("ioctls");

    // A refused block write does not end the operation. The read-back still runs, finds other
    // values than those written, and so the outcome is Mismatch.
    QTest::newRow("block write not acknowledged")
        << Example << 5 << ENXIO << false << WriteOutcome::Mismatch
        << QStringList{"10 W 08 54 86 03 14 ENXIO", "10 W 08", "10 R 4"};
    QTest::newRow("block data not acknowledged")
        << Example << 5 << EREMOTEIO << false << WriteOutcome::Mismatch
        << QStringList{"10 W 08 54 86 03 14 EREMOTEIO", "10 W 08", "10 R 4"};
    // The block itself got through, but the read then runs without its pointer having been set,
    // and what it returns does not match.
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
    // The hardest case for the read-back: a failed read padded with zeros equals the zeros
    // written, so comparing bytes alone would report Verified.
    QTest::newRow("zeros written, read-back not acknowledged")
        << RegisterBlock{0x00, 0x00, 0x00, 0x00} << 4 << ENXIO << false
        << WriteOutcome::ReadBackFailed
        << QStringList{"10 W 08 00 00 00 00", "10 W 08", "10 R 4 ENXIO"};
    // Once the node is gone nothing more is sent: the log ends with the failed message, and the
    // outcome is AdapterLost instead of Mismatch.
    QTest::newRow("node gone during the block write")
        << Example << 5 << ENODEV << true << WriteOutcome::AdapterLost
        << QStringList{"10 W 08 54 86 03 14 ENODEV"};
    QTest::newRow("node gone during the read-back")
        << Example << 4 << ENODEV << true << WriteOutcome::AdapterLost
        << QStringList{"10 W 08 54 86 03 14", "10 W 08", "10 R 4 ENODEV"};
}

void TestI2cDevAdapter::writeFaults() {
    QFETCH(RegisterBlock, written);
    QFETCH(int, failingLength);
    QFETCH(int, error);
    QFETCH(bool, nodeGone);
    QFETCH(WriteOutcome, outcome);
    QFETCH(QStringList, ioctls);

    Bus bus;
    const auto connected = bus.Connect();
    // Called for each message; 0 lets it pass and any other value becomes its error. It is set
    // after the connect, so the scan has already found the gateway undisturbed.
    bus.system->fault = [&](const i2c_msg& message) {
        if (message.len != failingLength) {
            return 0;
        }
        if (nodeGone) {
            // The node is removed before the error is returned, so a driver that checks the path
            // on an error already finds it gone.
            bus.system->RemoveNode();
        }
        return error;
    };
    QCOMPARE(WriteRegisterBlock(*bus.adapter, connected.handle, *connected.gateway, written),
             outcome);
    QCOMPARE(Lines(bus.system->ioctls), ioctls);
}

void TestI2cDevAdapter::readFaults_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("nodeGone");

    QTest::newRow("not acknowledged") << ENXIO << false;
    QTest::newRow("bus error") << EIO << false;
    QTest::newRow("time-out") << ETIMEDOUT << false;
    QTest::newRow("node gone") << ENODEV << true;
}

void TestI2cDevAdapter::readFaults() {
    QFETCH(int, error);
    QFETCH(bool, nodeGone);

    Bus bus;
    const auto connected = bus.Connect();
    bus.Hold(Held);
    // Must be set after the connect, because the scan probes are reads too and would fail with it.
    bus.system->fault = [&](const i2c_msg& message) {
        if (!(message.flags & I2C_M_RD)) {
            return 0;
        }
        if (nodeGone) {
            bus.system->RemoveNode();
        }
        return error;
    };
    QVERIFY(!ReadRegisterBlock(*bus.adapter, connected.handle, *connected.gateway));
    // One pointer write and one read: a failed read is not tried again.
    QCOMPARE(bus.system->ioctls.size(), std::size_t{2});
    // An error on the bus alone does not make the adapter count as gone; only the row that removes
    // the node does.
    QCOMPARE(bus.adapter->AdapterGone(connected.handle), nodeGone);
}

void TestI2cDevAdapter::scanFaults_data() {
    QTest::addColumn<int>("failingAddress");
    QTest::addColumn<int>("error");
    QTest::addColumn<ConnectOutcome>("outcome");
    // 0 in this column means that no gateway is found.
    QTest::addColumn<int>("gatewayAddress");
    QTest::addColumn<int>("lastProbed");

    // A time-out counts as silence at that address: the scan goes on to 0x7F and then reports that
    // there is no gateway, not that the adapter failed.
    QTest::newRow("time-out at the gateway")
        << 0x10 << ETIMEDOUT << ConnectOutcome::NoGateway << 0 << 0x7F;
    QTest::newRow("bus error at the gateway")
        << 0x10 << EIO << ConnectOutcome::NoGateway << 0 << 0x7F;
    // The device at 0x10 is passed over for its error, and the scan goes on to take the one at
    // 0x50.
    QTest::newRow("time-out at the first gateway, the second answers")
        << 0x10 << ETIMEDOUT << ConnectOutcome::Connected << 0x50 << 0x50;
    QTest::newRow("error at an empty address before the gateway")
        << 0x08 << EIO << ConnectOutcome::Connected << 0x10 << 0x10;
    // The bridge is pulled out: the scan ends there, not with "no gateway" 122 probes later.
    QTest::newRow("node gone at an empty address")
        << 0x05 << ENODEV << ConnectOutcome::AdapterLost << 0 << 0x05;
}

void TestI2cDevAdapter::scanFaults() {
    QFETCH(int, failingAddress);
    QFETCH(int, error);
    QFETCH(ConnectOutcome, outcome);
    QFETCH(int, gatewayAddress);
    QFETCH(int, lastProbed);

    // Only the row that expects 0x50 gets a second device. In the others a scan that passes 0x10
    // must find nothing further.
    Bus bus(gatewayAddress == 0x50 ? std::vector<int>{0x10, 0x50} : std::vector<int>{0x10});
    bus.system->fault = [&](const i2c_msg& message) {
        if (message.addr == failingAddress && error == ENODEV) {
            bus.system->RemoveNode();
        }
        return message.addr == failingAddress ? error : 0;
    };
    const auto connected = ConnectGateway(*bus.adapter);
    QCOMPARE(connected.outcome, outcome);
    // An absent gateway is turned into address 0, to match the column. No probe uses 0, as the
    // scan starts at 1.
    QCOMPARE(connected.gateway.value_or(I2cAddress(0)).Value(), gatewayAddress);
    // Each probe line begins with two hex digits, so "7F R 2 ENXIO" gives 127. The time-out line
    // has no address, but it comes before the probes and is never the last.
    QCOMPARE(QString::fromStdString(bus.system->ioctls.back()).left(2).toInt(nullptr, 16),
             lastProbed);
}

void TestI2cDevAdapter::scanRanges_data() {
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("gatewayAddress");
    QTest::addColumn<QList<int>>("probed");  // the first and the last address probed

    // The default range, which is the one ConnectGateway scans in the tests that pass none.
    const ScanRange all;
    // The device at 0x03 would answer, but it lies below the first regular address, 0x08, and must
    // not be probed.
    QTest::newRow("regular addresses pass over a device at 0x03")
        << QList<int>{0x03, 0x10} << RegularAddresses.first << RegularAddresses.last << 0x10
        << QList<int>{0x08, 0x10};
    QTest::newRow("every address finds 0x03 first")
        << QList<int>{0x03, 0x10} << all.first << all.last << 0x03 << QList<int>{0x01, 0x03};
    // Nothing inside the range answers, so all of it is probed. 0x77 is the last address, and the
    // device one above it stays unseen.
    QTest::newRow("regular addresses end before 0x78")
        << QList<int>{0x78} << RegularAddresses.first << RegularAddresses.last << 0
        << QList<int>{0x08, 0x77};
    // With first equal to last the scan is a single probe, and the device at 0x10 is not touched.
    QTest::newRow("a named address past a lower device")
        << QList<int>{0x10, 0x50} << 0x50 << 0x50 << 0x50 << QList<int>{0x50, 0x50};
    QTest::newRow("a named address that is silent")
        << QList<int>{0x10} << 0x50 << 0x50 << 0 << QList<int>{0x50, 0x50};
}

void TestI2cDevAdapter::scanRanges() {
    QFETCH(QList<int>, devices);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, gatewayAddress);
    QFETCH(QList<int>, probed);

    Bus bus(std::vector<int>(devices.begin(), devices.end()));
    const auto connected = ConnectGateway(*bus.adapter, {}, ScanRange{first, last});
    QCOMPARE(connected.outcome,
             gatewayAddress ? ConnectOutcome::Connected : ConnectOutcome::NoGateway);
    QCOMPARE(connected.gateway.value_or(I2cAddress(0)).Value(), gatewayAddress);
    QList<int> addresses;
    for (const QString& line : Lines(bus.system->ioctls)) {
        // Picks out the probes; the time-out line holds no address and would otherwise be
        // converted to 0.
        if (line.contains(QStringLiteral(" R 2"))) {
            addresses << line.left(2).toInt(nullptr, 16);
        }
    }
    // front and back need a list that is not empty.
    QVERIFY(!addresses.isEmpty());
    QCOMPARE((QList<int>{addresses.front(), addresses.back()}), probed);
    // The number of probes must equal the span, for example 0x77 - 0x08 + 1 = 112, so a skipped or
    // repeated address shows.
    QCOMPARE(addresses.size(), probed.back() - probed.front() + 1);
}

void TestI2cDevAdapter::openProblems_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("characterDevice");
    QTest::addColumn<int>("openError");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<qulonglong>("functions");  // AnswersNoFunctions: I2C_FUNCS fails
    QTest::addColumn<QString>("problem");

    const QString node = SimI2cDevSystem::NodePath;
    const qulonglong plain = I2C_FUNC_I2C;
    // The other columns keep the values of a usable node, so the absence of the node is the only
    // possible cause of the message.
    QTest::newRow("no node") << false << true << 0 << "i2c" << plain
                             << node + ": no such I2C bus node (is the i2c-dev module loaded?)";
    QTest::newRow("not a device") << true << false << 0 << "i2c" << plain
                                  << node + ": not an I2C bus node";
    QTest::newRow("permission")
        << true << true << EACCES << "i2c" << plain
        << node +
               ": permission denied; it belongs to the group 'i2c': join it "
               "(sudo usermod -aG i2c $USER) and log in again";
    // An empty name drops the whole hint about the group, since the command in it would be
    // incomplete.
    QTest::newRow("permission, group without a name")
        << true << true << EACCES << "" << plain << node + ": permission denied";
    QTest::newRow("busy") << true << true << EBUSY << "i2c" << plain
                          << node + ": Device or resource busy";
    // The open itself succeeds here; it is the unanswered functions query that rules the node out.
    QTest::newRow("a device that is no bus")
        << true << true << 0 << "i2c" << AnswersNoFunctions << node + ": not an I2C bus node";
    const QString lacking = node +
                            ": this bus offers neither plain I2C transfers nor the SMBus transfers "
                            "the gateway needs (send and receive byte, I2C block write and read)";
    // The bus does offer some SMBus transfers, but not the ones the driver uses, so having SMBus
    // at all is not enough.
    QTest::newRow("SMBus quick and byte data only")
        << true << true << 0 << "i2c" << qulonglong{I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE_DATA}
        << lacking;
    QTest::newRow("SMBus without I2C block read")
        << true << true << 0 << "i2c"
        << qulonglong{SmbusFunctionsNeeded & ~I2C_FUNC_SMBUS_READ_I2C_BLOCK} << lacking;
}

void TestI2cDevAdapter::openProblems() {
    QFETCH(bool, present);
    QFETCH(bool, characterDevice);
    QFETCH(int, openError);
    QFETCH(QString, groupName);
    QFETCH(qulonglong, functions);
    QFETCH(QString, problem);

    Bus bus;
    // Has to come before the connect below, which is when the node is opened and asked for its
    // functions.
    bus.system->functions =
        functions == AnswersNoFunctions ? std::nullopt : std::optional<unsigned long>(functions);
    bus.system->present = present;
    bus.system->characterDevice = characterDevice;
    bus.system->openError = openError;
    bus.system->groupName = groupName.toStdString();
    const auto connected = ConnectGateway(*bus.adapter);
    // NoAdapter, not NoGateway: the user has to fix the node, not look for a device on the bus.
    QCOMPARE(connected.outcome, ConnectOutcome::NoAdapter);
    QVERIFY(!connected.handle);
    QCOMPARE(Lines(bus.problems), QStringList{problem});
    // Neither a time-out nor a probe was sent, so an unsuitable bus is left untouched.
    QVERIFY(bus.system->ioctls.empty());
}

void TestI2cDevAdapter::handleFollowsTheNode() {
    Bus bus;
    Adapter& adapter = *bus.adapter;
    const AdapterHandle first = adapter.OpenAdapter();
    QVERIFY(first);
    QCOMPARE(adapter.CountAdapters(), 1u);
    QCOMPARE(adapter.GetAdapterProductId(first), 0x3AC4u);
    // Opening again while the same node is in place gives back the same handle.
    QCOMPARE(adapter.OpenAdapter(), first);
    // A change of the group must not count as a new node, or the handle would change moments after
    // plugging in.
    bus.system->group = 5;  // udev gives the node its group after the kernel made it
    QCOMPARE(adapter.OpenAdapter(), first);

    bus.system->ReplaceNode();  // plugged out and in between two device-change checks
    // The path is the same, but another node is behind it. The driver must notice this on open,
    // without a failed transfer to tell it.
    const AdapterHandle second = adapter.OpenAdapter();
    QVERIFY(second);
    QVERIFY(second != first);

    QVERIFY(!adapter.AdapterGone(second));
    bus.system->RemoveNode();  // seen without a transfer, as the device watch asks
    QVERIFY(adapter.AdapterGone(second));
    // The count follows the node's presence, not the handle, which has not been closed yet.
    QCOMPARE(adapter.CountAdapters(), 0u);
    QVERIFY(!adapter.OpenAdapter());

    // Closing works after the node has gone too; from then on the handle has no product id.
    adapter.CloseAdapter(second);
    QCOMPARE(adapter.GetAdapterProductId(second), 0u);
    bus.system->ReplaceNode();
    const AdapterHandle third = adapter.OpenAdapter();
    // A handle is not handed out again for a later node, so a caller still holding an old one
    // cannot mistake it for the new.
    QVERIFY(third && third != first && third != second);

    // Replaced just after open(): the handle belongs to the node opened, now gone from the path.
    adapter.CloseAdapter(third);
    bool replaced = false;
    bus.system->afterOpen = [&] {
        // exchange returns the old value, so only the first open replaces the node. Otherwise the
        // open for the fifth handle would be disturbed as well.
        if (!std::exchange(replaced, true)) {
            bus.system->ReplaceNode();
        }
    };
    const AdapterHandle fourth = adapter.OpenAdapter();
    QVERIFY(fourth);
    // The fourth handle must be tied to the node that was really opened. Had the driver looked at
    // the path after the open instead, it would take the replacement for its own node and return
    // the fourth handle again.
    const AdapterHandle fifth = adapter.OpenAdapter();
    QVERIFY(fifth && fifth != fourth);
}

void TestI2cDevAdapter::reportsOfOtherLengthsOrWithoutHandle() {
    Bus bus;
    Adapter& adapter = *bus.adapter;
    // Starts like a read request, so the calls below differ in their handle, pipe and length, not
    // in their content.
    std::uint8_t buffer[64] = {ReadRequest::Id, 2, 0x21};
    // A null handle is accepted by each of these calls and has no effect; those that return a
    // number return 0.
    adapter.CloseAdapter(nullptr);
    adapter.SetAdapterReadTimeout(nullptr, 1000);
    QCOMPARE(adapter.GetAdapterProductId(nullptr), 0u);
    QCOMPARE(adapter.WriteAdapterReport(nullptr, 1, buffer, 8), 0u);
    QCOMPARE(adapter.ReadAdapterReport(nullptr, 1, buffer, 8), 0u);

    const AdapterHandle handle = adapter.OpenAdapter();
    // The next three writes are refused with 0: a length of 64, pipe 2, and a length of 0. None of
    // them may reach the bus.
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, buffer, 64), 0u);
    QCOMPARE(adapter.WriteAdapterReport(handle, 2, buffer, 8), 0u);
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, buffer, 0), 0u);
    // The open is covered as well: it leaves no line in the log.
    QVERIFY(bus.system->ioctls.empty());
    // A reply exists only after a request was accepted, and the three writes above were not.
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, buffer, 8), 0u);  // nothing was asked

    // The enable report moves nothing on the bus and has no reply.
    const std::uint8_t enable[8] = {EnableReport::Id, EnableReport::SwitchOn};
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, enable, 8), 8u);
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, buffer, 8), 0u);
    QVERIFY(bus.system->ioctls.empty());

    // The time-out is rounded up to the kernel's 10 ms units: 1005 ms is 100.5 units and becomes
    // 101, so the wait is not shorter than asked.
    adapter.SetAdapterReadTimeout(handle, 1005);
    QCOMPARE(Lines(bus.system->ioctls), QStringList{"TIMEOUT 101"});
}

void TestI2cDevAdapter::listBuses() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::filesystem::path classDirectory = root.path().toStdString();
    // Three of the eight entries are buses. The others fail on the prefix or on the number, "ic"
    // being even shorter than the prefix.
    for (const auto& [entry, name] :
         std::vector<std::pair<std::string, std::string>>{{"i2c-10", "USB bridge\n"},
                                                          {"i2c-2", "SoC I2C adapter"},
                                                          {"i2c-1", ""},
                                                          {"i2c-x", "not a bus"},
                                                          {"power", "not a bus"},
                                                          {"i2c-", "not a bus"},
                                                          {"i2c-3x", "not a bus"},
                                                          {"ic", "not a bus"}}) {
        std::filesystem::create_directory(classDirectory / entry);
        // An empty name means that no file is written, which tests a bus whose name cannot be
        // read.
        if (!name.empty()) {
            std::ofstream(classDirectory / entry / "name") << name;
        }
    }
    // Comes back sorted by bus number: 1, 2, 10, although the directories were made in another
    // order.
    const auto buses = ListI2cBuses(classDirectory);
    QCOMPARE(buses.size(), std::size_t{3});
    QCOMPARE(QString::fromStdString(buses[0].node), QStringLiteral("/dev/i2c-1"));
    QCOMPARE(QString::fromStdString(buses[0].name), QStringLiteral(""));
    QCOMPARE(QString::fromStdString(buses[1].node), QStringLiteral("/dev/i2c-2"));
    QCOMPARE(QString::fromStdString(buses[1].name), QStringLiteral("SoC I2C adapter"));
    QCOMPARE(QString::fromStdString(buses[2].node), QStringLiteral("/dev/i2c-10"));
    QCOMPARE(QString::fromStdString(buses[2].name), QStringLiteral("USB bridge"));
    QVERIFY(ListI2cBuses(classDirectory / "missing").empty());
}

// This machine has no I2C bus: the real system calls meet a character device that is not one,
// and a regular file.
void TestI2cDevAdapter::linuxCallsOnNodesThatAreNoBus() {
    const auto system = MakeLinuxI2cDevSystem();
    int error = 0;
    // Opening succeeds, since Open does not judge what kind of device it is; the calls below find
    // that out.
    auto node = system->Open("/dev/null", error);
    QVERIFY(node);
    std::uint8_t data[4] = {};
    // In the order of the kernel's struct: address, flags, length, buffer. The buffer must hold at
    // least the length given.
    i2c_msg message{0x10, I2C_M_RD, 4, data};
    // ENOTTY is what Linux returns for an ioctl that the device does not know. The wrapper hands
    // back the error number itself, not -1.
    QCOMPARE(node->Transfer({&message, 1}), ENOTTY);
    QCOMPARE(node->SetTimeout(100), ENOTTY);
    QCOMPARE(node->Smbus(0x10, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, nullptr), ENOTTY);
    QCOMPARE(node->Functionality(), std::nullopt);

    std::string problem;
    // The result converts to false through its empty node, and problem is then filled with the
    // text for the user.
    QVERIFY(!OpenI2cBus(*system, "/dev/null", problem).node);
    QCOMPARE(QString::fromStdString(problem), QStringLiteral("/dev/null: not an I2C bus node"));
    QTemporaryFile file;
    // A temporary file has no name on disk until it is opened.
    QVERIFY(file.open());
    // A regular file gets the same message as /dev/null, though it is already ruled out by not
    // being a character device.
    QVERIFY(!OpenI2cBus(*system, file.fileName().toStdString(), problem).node);
    QCOMPARE(QString::fromStdString(problem), file.fileName() + ": not an I2C bus node");
    QVERIFY(!OpenI2cBus(*system, "/dev/i2c-does-not-exist", problem).node);
    QVERIFY(problem.find("no such I2C bus node") != std::string::npos);
    // Group 0 is root on Linux, so the real lookup can be checked without creating a group.
    QCOMPARE(QString::fromStdString(system->GroupName(0)), QString("root"));

    // A character device that does not answer I2C_FUNCS is no bus to scan.
    const auto adapter = MakeI2cDevAdapter(MakeLinuxI2cDevSystem(), "/dev/null");
    // The same refusal seen from the top: the connect reports NoAdapter instead of scanning. No
    // problem callback is given here, so the driver has to work without one.
    QCOMPARE(ConnectGateway(*adapter).outcome, ConnectOutcome::NoAdapter);
}

QTEST_APPLESS_MAIN(TestI2cDevAdapter)
#include "test_i2c_dev_adapter.moc"

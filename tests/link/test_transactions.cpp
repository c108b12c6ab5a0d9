/*
 * Checks the register block write, the block read and the gateway scan at the level of single
 * reports. A simulated adapter supplies transcripts and faults, while a scripted adapter plays
 * back fixed replies with chosen byte counts for cases where the reply itself decides the result.
 * In both, I2C transactions run as a write report followed by a read, and a block write adds a
 * pause and a read-back that must match. Most tests are table driven, with a _data method filling
 * the rows that the method of the same name fetches.
 */
#include <QtTest>

#include <utility>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"
#include "support/scripted_adapter.h"
#include "support/transcript.h"

using namespace tmv14;

// QFETCH and addColumn carry values through QVariant, which needs these types registered. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(tmv14::SimFault)
Q_DECLARE_METATYPE(tmv14::WriteOutcome)
Q_DECLARE_METATYPE(tmv14::RegisterBlock)

namespace {

// The order is mode1, target1, mode2, target2, as the mismatch rows further down name the bytes.
// Four different values make a swapped or shifted byte show up.
constexpr RegisterBlock Example{0x54, 0x86, 0x03, 0x14};

// A simulated adapter of `product` with I2C switched on and the gateway at 0x10.
struct Connected {
    // The transcript is cleared after I2C is enabled, so that a test's expected lines start with
    // the first report of its own transaction.
    explicit Connected(std::uint32_t product, SimFault fault = SimFault::None)
        : sim(Setup(product, fault)), handle(sim.OpenAdapter()) {
        EnableI2C(sim, handle);
        sim.ClearTranscript();
    }
    static SimSetup Setup(std::uint32_t product, SimFault fault) {
        SimSetup setup;
        setup.productId = product;
        setup.fault = fault;
        return setup;
    }
    // Reads the simulated device directly, without going through reports, so it confirms what a
    // write really stored. A device must exist at 0x10, as the pointer is used unchecked.
    RegisterBlock Held() {
        const auto& registers = sim.Device(0x10)->registers;
        return {registers[8], registers[9], registers[10], registers[11]};
    }
    // Has to be declared before handle: members are initialised in this order, and the handle
    // comes from a call on sim.
    SimAdapter sim;
    AdapterHandle handle;
};

}  // namespace

class TestTransactions : public QObject {
    Q_OBJECT

private slots:
    void writeTranscript_data();
    void writeTranscript();
    void readTranscript();
    void writeOutcomesFromFaults_data();
    void writeOutcomesFromFaults();
    void writeJudgesReadBackByCount_data();
    void writeJudgesReadBackByCount();
    void readWithoutResult_data();
    void readWithoutResult();
    void findGateway_data();
    void findGateway();
    void replyBuffersStartZeroed();
};

void TestTransactions::writeTranscript_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<int>("size");
    QTest::newRow("8-byte") << 0x3A70u << 8;
    QTest::newRow("64-byte") << 0x3A73u << 64;
}

void TestTransactions::writeTranscript() {
    QFETCH(uint, product);
    QFETCH(int, size);
    Connected link(product);
    QCOMPARE(WriteRegisterBlock(link.sim, link.handle, I2cAddress(0x10), Example),
             WriteOutcome::Verified);
    const QString reply = QStringLiteral("R:%1").arg(size);
    // Address 0x10 goes out as 0x20 for writing and 0x21 for reading. The low digit of 0xC6
    // matches the six bytes after it, which are address, register 8 and four data bytes; 0xC2 is
    // followed by just the address and register. WriteLine and the reply length take the size,
    // since the same bytes travel in 8-byte or 64-byte reports.
    QCOMPARE(Transfers(link.sim.Transcript()),
             (QStringList{WriteLine({0x02, 0xC6, 0x20, 0x08, 0x54, 0x86, 0x03, 0x14}, size), reply,
                          QStringLiteral("P:100"), WriteLine({0x02, 0xC2, 0x20, 0x08}, size), reply,
                          WriteLine({0x03, 0x04, 0x21}, size), reply}));
    QCOMPARE(link.Held(), Example);
    // The read-back reply the gateway gave.
    QCOMPARE(link.sim.Transcript().back().bytes,
             Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, size));
}

void TestTransactions::readTranscript() {
    Connected link(0x3A71);
    // Sets the registers behind the adapter's back, so the read has to fetch values that no
    // earlier write in this test could have supplied.
    link.sim.Device(0x10)->registers[8] = 0x75;
    link.sim.Device(0x10)->registers[9] = 0xFF;
    link.sim.Device(0x10)->registers[10] = 0x06;
    link.sim.Device(0x10)->registers[11] = 0x9E;
    QCOMPARE(ReadRegisterBlock(link.sim, link.handle, I2cAddress(0x10)),
             (RegisterBlock{0x75, 0xFF, 0x06, 0x9E}));
    // A plain read is the second half of a block write: select register 8, take the reply, request
    // four bytes, take the reply. It has no P:100 line.
    QCOMPARE(Transfers(link.sim.Transcript()),
             (QStringList{WriteLine({0x02, 0xC2, 0x20, 0x08}, 8), QStringLiteral("R:8"),
                          WriteLine({0x03, 0x04, 0x21}, 8), QStringLiteral("R:8")}));
}

void TestTransactions::writeOutcomesFromFaults_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::addColumn<int>("transfers");  // reports and reads after the pause
    // Four transfers after the pause are the complete read-back, two writes and two replies. Rows
    // with 0 stop at the pause, because a write that failed or lost its adapter leaves nothing
    // worth reading back.
    QTest::newRow("none") << 0x3A70u << SimFault::None << WriteOutcome::Verified << 4;
    QTest::newRow("short write") << 0x3A70u << SimFault::ShortWrite << WriteOutcome::WriteFailed
                                 << 0;
    QTest::newRow("unplugged") << 0x3A70u << SimFault::UnplugOnWrite << WriteOutcome::AdapterLost
                               << 0;
    QTest::newRow("lost reply") << 0x3A70u << SimFault::LostReply << WriteOutcome::ReadBackFailed
                                << 4;
    QTest::newRow("corrupted read-back")
        << 0x3A73u << SimFault::CorruptReadBack << WriteOutcome::Mismatch << 4;
    // Report size 0: an empty write must not count as a full one.
    QTest::newRow("unknown product") << 0x3A72u << SimFault::None << WriteOutcome::WriteFailed << 0;
}

void TestTransactions::writeOutcomesFromFaults() {
    QFETCH(uint, product);
    QFETCH(SimFault, fault);
    QFETCH(WriteOutcome, outcome);
    QFETCH(int, transfers);
    Connected link(product, fault);
    QCOMPARE(WriteRegisterBlock(link.sim, link.handle, I2cAddress(0x10), Example), outcome);
    const QStringList lines = Transfers(link.sim.Transcript());
    // The pause always follows the write and its reply.
    QCOMPARE(lines.indexOf(QStringLiteral("P:100")), 2);
    QCOMPARE(lines.size() - 3, transfers);
}

void TestTransactions::writeJudgesReadBackByCount_data() {
    QTest::addColumn<RegisterBlock>("written");
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<uint>("count");
    QTest::addColumn<WriteOutcome>("outcome");
    // Zeros look the same as the padding of a reply, so comparing data bytes alone would pass even
    // when nothing was read. These rows show that byte 1, the count of bytes read, must be exactly
    // 4.
    constexpr RegisterBlock Zeros{0x00, 0x00, 0x00, 0x00};
    QTest::newRow("all four read back")
        << Example << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, 8) << 8u
        << WriteOutcome::Verified;
    QTest::newRow("byte 1 is 0 but the bytes match")
        << Example << Padded({0x03, 0x00, 0x54, 0x86, 0x03, 0x14}, 8) << 8u
        << WriteOutcome::ReadBackFailed;
    // An adapter answers an unanswered read with a zero-padded full-length reply.
    QTest::newRow("zeros written, nothing read")
        << Zeros << Padded({0x03, 0x00}, 8) << 8u << WriteOutcome::ReadBackFailed;
    QTest::newRow("zeros written, three read")
        << Zeros << Padded({0x03, 0x03}, 8) << 8u << WriteOutcome::ReadBackFailed;
    QTest::newRow("zeros written, four read")
        << Zeros << Padded({0x03, 0x04}, 8) << 8u << WriteOutcome::Verified;
    QTest::newRow("mode1 differs") << Example << Padded({0x03, 0x04, 0x55, 0x86, 0x03, 0x14}, 8)
                                   << 8u << WriteOutcome::Mismatch;
    QTest::newRow("target1 differs") << Example << Padded({0x03, 0x04, 0x54, 0x87, 0x03, 0x14}, 8)
                                     << 8u << WriteOutcome::Mismatch;
    QTest::newRow("mode2 differs") << Example << Padded({0x03, 0x04, 0x54, 0x86, 0x02, 0x14}, 8)
                                   << 8u << WriteOutcome::Mismatch;
    QTest::newRow("target2 differs") << Example << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x15}, 8)
                                     << 8u << WriteOutcome::Mismatch;
    // The six bytes that matter are all present, yet 7 of 8 counted bytes make the reply short,
    // and the outcome is a failed read-back rather than a verified one.
    QTest::newRow("right bytes, short reply")
        << Example << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, 8) << 7u
        << WriteOutcome::ReadBackFailed;
    QTest::newRow("nothing read") << Example << Bytes{} << 0u << WriteOutcome::ReadBackFailed;
}

void TestTransactions::writeJudgesReadBackByCount() {
    QFETCH(RegisterBlock, written);
    QFETCH(Bytes, reply);
    QFETCH(uint, count);
    QFETCH(WriteOutcome, outcome);
    ScriptedAdapter adapter(0x3A70);
    // Replies are used in order: to the block write, to the register selection and to the read
    // request. Only the third varies between rows, so the outcome depends on it alone.
    adapter.replies = {{Padded({0x02, 0x06}, 8), 8}, {Padded({0x02, 0x02}, 8), 8}, {reply, count}};
    QCOMPARE(WriteRegisterBlock(adapter, adapter.Handle(), I2cAddress(0x10), written), outcome);
    // Three reports and one pause are expected in every row, so a bad read-back is reported at
    // once and not retried.
    QCOMPARE(adapter.writes.size(), 3u);
    QCOMPARE(adapter.pauses, 1);
}

void TestTransactions::readWithoutResult_data() {
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<uint>("count");
    QTest::newRow("byte 1 is 2") << Padded({0x03, 0x02, 0x54, 0x86, 0x03, 0x14}, 8) << 8u;
    QTest::newRow("byte 1 is 5") << Padded({0x03, 0x05, 0x54, 0x86, 0x03, 0x14}, 8) << 8u;
    QTest::newRow("no reply in time") << Bytes{} << 0u;
    // Bytes beyond what the adapter counted are never data.
    QTest::newRow("2-byte reply saying 4") << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, 8) << 2u;
    // The block's last byte sits at index 5, so at least 6 bytes are needed. A count of 5 covers
    // indexes 0 to 4 and misses it.
    QTest::newRow("reply ends before the block's last byte")
        << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, 8) << 5u;
}

void TestTransactions::readWithoutResult() {
    QFETCH(Bytes, reply);
    QFETCH(uint, count);
    ScriptedAdapter adapter(0x3A70);
    adapter.replies = {{Padded({0x02, 0x02}, 8), 8}, {reply, count}};
    QCOMPARE(ReadRegisterBlock(adapter, adapter.Handle(), I2cAddress(0x10)), std::nullopt);

    // The same through the simulator: a lost reply, and an unknown product.
    Connected lost(0x3A70, SimFault::LostReply);
    QCOMPARE(ReadRegisterBlock(lost.sim, lost.handle, I2cAddress(0x10)), std::nullopt);
    Connected unknown(0x3A72);
    QCOMPARE(ReadRegisterBlock(unknown.sim, unknown.handle, I2cAddress(0x10)), std::nullopt);
}

void TestTransactions::findGateway_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("gateway");
    QTest::addColumn<int>("probes");
    // The scan starts at address 1 and stops at the first answer, so finding 0x10 takes 16 probes
    // and an empty bus takes 127.
    QTest::newRow("gateway at 0x10") << 0x3A70u << QList<int>{0x10} << 0x10 << 16;
    QTest::newRow("lowest of 0x10 and 0x50") << 0x3A73u << QList<int>{0x50, 0x10} << 0x10 << 16;
    QTest::newRow("only at 127") << 0x3A71u << QList<int>{127} << 127 << 127;
    QTest::newRow("empty bus") << 0x3AC4u << QList<int>{} << 0 << 127;
    // A device is present at 0x10, but with an unknown product no probe succeeds, and the scan
    // still runs through all 127 addresses.
    QTest::newRow("unknown product") << 0x3A72u << QList<int>{0x10} << 0 << 127;
}

void TestTransactions::findGateway() {
    QFETCH(uint, product);
    QFETCH(QList<int>, devices);
    QFETCH(int, gateway);
    QFETCH(int, probes);
    SimSetup setup;
    setup.productId = product;
    setup.deviceAddresses.assign(devices.begin(), devices.end());
    SimAdapter sim(std::move(setup));
    AdapterHandle handle = sim.OpenAdapter();
    EnableI2C(sim, handle);
    sim.ClearTranscript();
    // Address 0 serves as the value for no gateway found, matching the 0 in the table. It lies
    // outside the 1 to 127 that are probed.
    QCOMPARE(ScanForGateway(sim, handle).gateway.value_or(I2cAddress(0)).Value(), gateway);
    const QStringList lines = Transfers(sim.Transcript());
    // Each probe is one write report and one read. Counting only the W: lines gives the number of
    // addresses tried.
    QCOMPARE(lines.filter(QStringLiteral("W:")).size(), probes);
}

void TestTransactions::replyBuffersStartZeroed() {
    // The write reply leaves its bytes in the buffer; the read-back must not find them there.
    ScriptedAdapter writer(0x3A70);
    writer.replies = {{Padded({0x02, 0x06, 0x54}, 8), 8},
                      {Padded({0x02, 0x02, 0x54}, 8), 8},
                      {Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, 8), 8}};
    QCOMPARE(WriteRegisterBlock(writer, writer.Handle(), I2cAddress(0x10), Example),
             WriteOutcome::Verified);
    QCOMPARE(writer.readBuffers.size(), 3u);
    // The scripted read-back reply is not zero, so eight zeros here mean the buffer was recorded
    // as it was handed over, before the reply went in.
    QCOMPARE(writer.readBuffers.back(), Bytes(8, 0));

    ScriptedAdapter reader(0x3A73);
    // Only the register selection gets a reply. The read that follows finds none scripted, so
    // there is no result, and its 64-byte buffer must still have been passed in zeroed.
    reader.replies = {{Padded({0x02, 0x02}, 64), 64}};
    QCOMPARE(ReadRegisterBlock(reader, reader.Handle(), I2cAddress(0x10)), std::nullopt);
    QCOMPARE(reader.readBuffers.back(), Bytes(64, 0));
}

QTEST_APPLESS_MAIN(TestTransactions)
#include "test_transactions.moc"

#include <QtTest>

#include <random>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"
#include "support/scripted_adapter.h"
#include "support/transcript.h"

using namespace tmv14;

Q_DECLARE_METATYPE(tmv14::SimFault)
Q_DECLARE_METATYPE(tmv14::WriteOutcome)

namespace {

constexpr RegisterBlock Example{0x54, 0x86, 0x03, 0x14};

// A simulated adapter of `product` with I2C switched on and the gateway at 0x10.
struct Connected {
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
    RegisterBlock Held() {
        const auto& registers = sim.Device(0x10)->registers;
        return {registers[8], registers[9], registers[10], registers[11]};
    }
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
    void randomRepliesNeverCrash();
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
    QCOMPARE(WriteRegisterBlock(link.sim, link.handle, 0x20, Example), WriteOutcome::Verified);
    const QString reply = QStringLiteral("R:%1").arg(size);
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
    link.sim.Device(0x10)->registers[8] = 0x75;
    link.sim.Device(0x10)->registers[9] = 0xFF;
    link.sim.Device(0x10)->registers[10] = 0x06;
    link.sim.Device(0x10)->registers[11] = 0x9E;
    QCOMPARE(ReadRegisterBlock(link.sim, link.handle, 0x20),
             (RegisterBlock{0x75, 0xFF, 0x06, 0x9E}));
    QCOMPARE(Transfers(link.sim.Transcript()),
             (QStringList{WriteLine({0x02, 0xC2, 0x20, 0x08}, 8), QStringLiteral("R:8"),
                          WriteLine({0x03, 0x04, 0x21}, 8), QStringLiteral("R:8")}));
}

void TestTransactions::writeOutcomesFromFaults_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<SimFault>("fault");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::addColumn<int>("transfers");  // reports and reads after the pause
    QTest::newRow("none") << 0x3A70u << SimFault::None << WriteOutcome::Verified << 4;
    QTest::newRow("short write") << 0x3A70u << SimFault::ShortWrite << WriteOutcome::WriteFailed
                                 << 0;
    QTest::newRow("unplugged") << 0x3A70u << SimFault::UnplugOnWrite << WriteOutcome::WriteFailed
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
    QCOMPARE(WriteRegisterBlock(link.sim, link.handle, 0x20, Example), outcome);
    const QStringList lines = Transfers(link.sim.Transcript());
    // The pause always follows the write and its reply.
    QCOMPARE(lines.indexOf(QStringLiteral("P:100")), 2);
    QCOMPARE(lines.size() - 3, transfers);
}

void TestTransactions::writeJudgesReadBackByCount_data() {
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<uint>("count");
    QTest::addColumn<WriteOutcome>("outcome");
    QTest::newRow("byte 1 is 0 but the bytes match")
        << Padded({0x03, 0x00, 0x54, 0x86, 0x03, 0x14}, 8) << 8u << WriteOutcome::Verified;
    QTest::newRow("one byte changed")
        << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x15}, 8) << 8u << WriteOutcome::Mismatch;
    QTest::newRow("right bytes, short reply")
        << Padded({0x03, 0x04, 0x54, 0x86, 0x03, 0x14}, 8) << 7u << WriteOutcome::ReadBackFailed;
    QTest::newRow("nothing read") << Bytes{} << 0u << WriteOutcome::ReadBackFailed;
}

void TestTransactions::writeJudgesReadBackByCount() {
    QFETCH(Bytes, reply);
    QFETCH(uint, count);
    QFETCH(WriteOutcome, outcome);
    ScriptedAdapter adapter(0x3A70);
    adapter.replies = {{Padded({0x02, 0x06}, 8), 8}, {Padded({0x02, 0x02}, 8), 8}, {reply, count}};
    QCOMPARE(WriteRegisterBlock(adapter, adapter.Handle(), 0x20, Example), outcome);
    QCOMPARE(adapter.writes.size(), 3u);
    QCOMPARE(adapter.pauses, 1);
}

void TestTransactions::readWithoutResult_data() {
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<uint>("count");
    QTest::newRow("byte 1 is 2") << Padded({0x03, 0x02, 0x54, 0x86, 0x03, 0x14}, 8) << 8u;
    QTest::newRow("byte 1 is 5") << Padded({0x03, 0x05, 0x54, 0x86, 0x03, 0x14}, 8) << 8u;
    QTest::newRow("no reply in time") << Bytes{} << 0u;
}

void TestTransactions::readWithoutResult() {
    QFETCH(Bytes, reply);
    QFETCH(uint, count);
    ScriptedAdapter adapter(0x3A70);
    adapter.replies = {{Padded({0x02, 0x02}, 8), 8}, {reply, count}};
    QCOMPARE(ReadRegisterBlock(adapter, adapter.Handle(), 0x20), std::nullopt);

    // The same through the simulator: a lost reply, and an unknown product.
    Connected lost(0x3A70, SimFault::LostReply);
    QCOMPARE(ReadRegisterBlock(lost.sim, lost.handle, 0x20), std::nullopt);
    Connected unknown(0x3A72);
    QCOMPARE(ReadRegisterBlock(unknown.sim, unknown.handle, 0x20), std::nullopt);
}

void TestTransactions::findGateway_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<QList<int>>("devices");
    QTest::addColumn<int>("addressByte");
    QTest::addColumn<int>("probes");
    QTest::newRow("gateway at 0x10") << 0x3A70u << QList<int>{0x10} << 0x20 << 16;
    QTest::newRow("lowest of 0x10 and 0x50") << 0x3A73u << QList<int>{0x50, 0x10} << 0x20 << 16;
    QTest::newRow("only at 127") << 0x3A71u << QList<int>{127} << 0xFE << 127;
    QTest::newRow("empty bus") << 0x3AC4u << QList<int>{} << 0 << 127;
    QTest::newRow("unknown product") << 0x3A72u << QList<int>{0x10} << 0 << 127;
}

void TestTransactions::findGateway() {
    QFETCH(uint, product);
    QFETCH(QList<int>, devices);
    QFETCH(int, addressByte);
    QFETCH(int, probes);
    SimSetup setup;
    setup.productId = product;
    setup.deviceAddresses.assign(devices.begin(), devices.end());
    SimAdapter sim(setup);
    AdapterHandle handle = sim.OpenAdapter();
    EnableI2C(sim, handle);
    sim.ClearTranscript();
    QCOMPARE(FindGateway(sim, handle), addressByte);
    const QStringList lines = Transfers(sim.Transcript());
    QCOMPARE(lines.filter(QStringLiteral("W:")).size(), probes);
}

void TestTransactions::randomRepliesNeverCrash() {
    std::mt19937 random(1414);
    auto number = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    auto randomReply = [&]() {
        Bytes bytes(number(2, 70));
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(number(0, 255));
        return ScriptedAdapter::Reply{bytes, static_cast<std::uint32_t>(number(0, 80))};
    };
    // What a reply puts into a zeroed buffer of `size` bytes.
    auto byteAt = [](const ScriptedAdapter::Reply& reply, std::size_t index, std::uint32_t size) {
        return index < reply.bytes.size() && index < size ? reply.bytes[index] : 0;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::uint32_t product = round % 2 ? 0x3A70 : 0x3A73;
        const std::uint32_t size = product == 0x3A70 ? 8 : 64;
        const bool shortWrite = round % 5 == 0;
        std::vector<ScriptedAdapter::Reply> replies{randomReply(), randomReply(), randomReply()};

        ScriptedAdapter writer(product);
        writer.shortenWritesBy = shortWrite ? 1 : 0;
        writer.replies.assign(replies.begin(), replies.end());
        const auto outcome = WriteRegisterBlock(writer, writer.Handle(), 0x20, Example);
        const auto& readBack = replies[2];
        const bool full =
            std::min({readBack.count, std::uint32_t(readBack.bytes.size()), size}) == size;
        const bool same = byteAt(readBack, 2, size) == Example.mode1 &&
                          byteAt(readBack, 3, size) == Example.target1 &&
                          byteAt(readBack, 4, size) == Example.mode2 &&
                          byteAt(readBack, 5, size) == Example.target2;
        const auto expected = shortWrite ? WriteOutcome::WriteFailed
                              : !full    ? WriteOutcome::ReadBackFailed
                              : same     ? WriteOutcome::Verified
                                         : WriteOutcome::Mismatch;
        QCOMPARE(outcome, expected);

        ScriptedAdapter reader(product);
        reader.replies.assign(replies.begin(), replies.begin() + 2);
        const auto block = ReadRegisterBlock(reader, reader.Handle(), 0x20);
        QCOMPARE(block.has_value(), byteAt(replies[1], 1, size) == 4);

        ScriptedAdapter prober(product);
        prober.shortenWritesBy = writer.shortenWritesBy ? size : 0;
        prober.replies.push_back(replies[0]);
        const bool answered =
            !shortWrite && replies[0].count > 0 && byteAt(replies[0], 1, size) == 2;
        QCOMPARE(ProbeAddress(prober, prober.Handle(), 1 + round % 127), answered);
    }
}

QTEST_APPLESS_MAIN(TestTransactions)
#include "test_transactions.moc"

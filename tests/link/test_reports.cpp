/*
 * Checks the functions that build, send and parse adapter reports. Where the exact traffic
 * matters, a SimAdapter carries it and its transcript is compared; where a short write or an odd
 * reply is needed, a ScriptedAdapter supplies it from its queue of replies. The two parsers are
 * tested on bare byte arrays, without an adapter. The tables share one notation: the address
 * stands in byte 2, shifted left by one, with bit 0 set for a read.
 */
#include <QtTest>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "support/scripted_adapter.h"
#include "support/transcript.h"

using namespace tmv14;

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void reportSizeAndEnable_data();
    void reportSizeAndEnable();
    void probeForms_data();
    void probeForms();
    void probeJudgesOnlyReplyByte1_data();
    void probeJudgesOnlyReplyByte1();
    void probeFailsOnlyOnEmptyWrite_data();
    void probeFailsOnlyOnEmptyWrite();
    void setRegisterPointer();
    void requestRead();
    void parseWriteReport_data();
    void parseWriteReport();
    void parseReadRequest_data();
    void parseReadRequest();
};

// Size and enable report are separate matters: 0x3AC4 has 8-byte reports but is sent no enable,
// while an unknown product has size 0 and is sent nothing either.
void TestReports::reportSizeAndEnable_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<uint>("size");
    QTest::addColumn<QStringList>("enable");
    QTest::newRow("0x3A70") << 0x3A70u << 8u << QStringList{WriteLine({0x01, 0x01}, 8)};
    QTest::newRow("0x3A71") << 0x3A71u << 8u << QStringList{WriteLine({0x01, 0x01}, 8)};
    QTest::newRow("0x3A73") << 0x3A73u << 64u << QStringList{WriteLine({0x01, 0x01}, 64)};
    QTest::newRow("0x3AC4 needs no enable") << 0x3AC4u << 8u << QStringList{};
    QTest::newRow("0x3A72 unknown") << 0x3A72u << 0u << QStringList{};
}

void TestReports::reportSizeAndEnable() {
    QFETCH(uint, product);
    QFETCH(uint, size);
    QFETCH(QStringList, enable);
    SimSetup setup;
    setup.productId = product;
    SimAdapter sim(setup);
    AdapterHandle handle = sim.OpenAdapter();
    QCOMPARE(ReportSize(sim, handle), size);
    // Drops whatever opening and the size query recorded, so that the comparison sees the traffic
    // of EnableI2C() alone.
    sim.ClearTranscript();
    EnableI2C(sim, handle);
    QCOMPARE(Transfers(sim.Transcript()), enable);  // no reply is read either
}

// Two forms of probe exist. 0x3A70, 0x3A71 and 0x3AC4 are sent a read request with count 2; 0x3A73
// is sent a write of register number 0, which carries no value.
void TestReports::probeForms_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("answers");
    // 127 is the highest 7-bit address: 127 * 2 + 1 gives 0xFF, which still fits the byte.
    QTest::newRow("0x3A71 read form at 127")
        << 0x3A71u << 127 << WriteLine({0x03, 0x02, 0xFF}, 8) << true;
    QTest::newRow("0x3A70 read form, nobody at 0x11")
        << 0x3A70u << 0x11 << WriteLine({0x03, 0x02, 0x23}, 8) << false;
    QTest::newRow("0x3A73 write form at 0x10")
        << 0x3A73u << 0x10 << WriteLine({0x02, 0xC2, 0x20, 0x00}, 64) << true;
    QTest::newRow("0x3A73 write form, nobody at 0x50")
        << 0x3A73u << 0x50 << WriteLine({0x02, 0xC2, 0xA0, 0x00}, 64) << false;
    QTest::newRow("0x3AC4 read form without enable")
        << 0x3AC4u << 0x10 << WriteLine({0x03, 0x02, 0x21}, 8) << true;
}

void TestReports::probeForms() {
    QFETCH(uint, product);
    QFETCH(int, address);
    QFETCH(QString, request);
    QFETCH(bool, answers);
    SimSetup setup;
    setup.productId = product;
    setup.deviceAddresses = {0x10, 127};
    SimAdapter sim(setup);
    AdapterHandle handle = sim.OpenAdapter();
    // Has to come before the probe, since the simulated bus stays off until it is enabled on
    // products with a switch; clearing the transcript next keeps this report out of the
    // comparison.
    EnableI2C(sim, handle);
    sim.ClearTranscript();
    QCOMPARE(Probe(sim, handle, I2cAddress(address)) == ProbeResult::Answered, answers);
    // The reply is read at full report size whether or not a device answers.
    const QString reply = QStringLiteral("R:%1").arg(product == 0x3A73 ? 64 : 8);
    QCOMPARE(Transfers(sim.Transcript()), (QStringList{request, reply}));
}

void TestReports::probeJudgesOnlyReplyByte1_data() {
    QTest::addColumn<Bytes>("reply");
    QTest::addColumn<uint>("count");
    QTest::addColumn<bool>("answers");
    QTest::newRow("status 2") << Padded({0x03, 0x02}, 8) << 8u << true;
    // The first byte is not the id of the request, and still the probe counts as answered.
    QTest::newRow("status 2, other bytes ignored")
        << Padded({0x7E, 0x02, 0xFF, 0xFF}, 8) << 8u << true;
    QTest::newRow("status 1, later bytes set")
        << Padded({0x03, 0x01, 0xAA, 0xBB}, 8) << 8u << false;
    QTest::newRow("status 0, later bytes set")
        << Padded({0x03, 0x00, 0x02, 0x02}, 8) << 8u << false;
    // The bytes alone would pass; the count of 0 has to make the probe fail.
    QTest::newRow("status 2 but nothing read") << Padded({0x03, 0x02}, 8) << 0u << false;
    // Byte 1 of the read form's request is 2 as well: a 1-byte reply leaves it there.
    QTest::newRow("1-byte reply") << Bytes{0x03} << 1u << false;
}

void TestReports::probeJudgesOnlyReplyByte1() {
    QFETCH(Bytes, reply);
    QFETCH(uint, count);
    QFETCH(bool, answers);
    ScriptedAdapter adapter(0x3A70);
    adapter.replies.push_back({reply, count});
    QCOMPARE(Probe(adapter, adapter.Handle(), I2cAddress(0x10)) == ProbeResult::Answered, answers);

    // A failed request is never followed by a read.
    ScriptedAdapter failing(0x3A70);
    // Eight bytes are the whole report of this product, so the write comes back as 0.
    failing.shortenWritesBy = 8;
    failing.replies.push_back({Padded({0x03, 0x02}, 8), 8});
    QVERIFY(Probe(failing, failing.Handle(), I2cAddress(0x10)) != ProbeResult::Answered);
    // The good reply is still in the queue, which shows that no read took place.
    QCOMPARE(failing.replies.size(), 1u);
}

// The reply is good in each row, so the result depends on the write alone. One byte short returns
// 7 and seven short returns 1; both are above zero, and the probe goes on to its reply.
void TestReports::probeFailsOnlyOnEmptyWrite_data() {
    QTest::addColumn<uint>("missing");  // bytes of the request not written
    QTest::addColumn<bool>("answers");
    QTest::newRow("written in full") << 0u << true;
    QTest::newRow("one byte short") << 1u << true;
    QTest::newRow("all but one byte short") << 7u << true;
    QTest::newRow("nothing written") << 8u << false;
}

void TestReports::probeFailsOnlyOnEmptyWrite() {
    QFETCH(uint, missing);
    QFETCH(bool, answers);
    ScriptedAdapter adapter(0x3A71);
    adapter.shortenWritesBy = missing;
    adapter.replies.push_back({Padded({0x03, 0x02}, 8), 8});
    QCOMPARE(Probe(adapter, adapter.Handle(), I2cAddress(0x10)) == ProbeResult::Answered, answers);
}

// Runs once per report size, each time on a new simulator. The value returned is the count of the
// reply read, not of the bytes written.
void TestReports::setRegisterPointer() {
    for (const auto& [product, size] : {std::pair{0x3A70u, 8u}, std::pair{0x3A73u, 64u}}) {
        SimSetup setup;
        setup.productId = product;
        setup.deviceAddresses = {0x10};
        SimAdapter sim(setup);
        AdapterHandle handle = sim.OpenAdapter();
        EnableI2C(sim, handle);
        sim.ClearTranscript();
        QCOMPARE(SetRegisterPointer(sim, handle, I2cAddress(0x10)), size);
        QCOMPARE(Transfers(sim.Transcript()),
                 (QStringList{WriteLine({0x02, 0xC2, 0x20, 0x08}, size),
                              QStringLiteral("R:%1").arg(size)}));
        // The register number in byte 3 of the report has arrived in the device.
        QCOMPARE(sim.Device(0x10)->pointer, 8);
    }
    // No reply: the count is 0.
    ScriptedAdapter silent(0x3A70);
    // The write succeeds here but no reply was queued, so the 0 comes from the read.
    QCOMPARE(SetRegisterPointer(silent, silent.Handle(), I2cAddress(0x10)), 0u);
}

void TestReports::requestRead() {
    ScriptedAdapter adapter(0x3A73);
    QCOMPARE(RequestRead(adapter, adapter.Handle(), I2cAddress(0x10), 4), 64u);
    // Comparing the whole list also shows that one request is one write.
    QCOMPARE(adapter.writes, (std::vector<Bytes>{Padded({0x03, 0x04, 0x21}, 64)}));
    adapter.shortenWritesBy = 3;
    // The result is what the adapter took, 64 - 3 = 61, passed on without being turned into an
    // error.
    QCOMPARE(RequestRead(adapter, adapter.Handle(), I2cAddress(0x10), 4), 61u);
}

// The low part of byte 1 counts bus bytes, the address included, and the data starts at byte 3.
// 0xC6 therefore means five data bytes, the first of them the register number.
void TestReports::parseWriteReport_data() {
    QTest::addColumn<Bytes>("report");
    QTest::addColumn<int>("address");  // -1: malformed
    QTest::addColumn<Bytes>("data");
    QTest::newRow("register block") << Padded({0x02, 0xC6, 0x20, 0x08, 0x54, 0x86, 0x03, 0x14}, 8)
                                    << 0x10 << Bytes{0x08, 0x54, 0x86, 0x03, 0x14};
    // Well formed for this parser, with empty data. The engine refuses the same report, because it
    // needs a register number.
    QTest::newRow("address byte only") << Padded({0x02, 0xC1, 0x20}, 8) << 0x10 << Bytes{};
    QTest::newRow("count flags missing") << Padded({0x02, 0x02, 0x20, 0x08}, 8) << -1 << Bytes{};
    QTest::newRow("count 0") << Padded({0x02, 0xC0, 0x20}, 8) << -1 << Bytes{};
    QTest::newRow("read bit set") << Padded({0x02, 0xC2, 0x21, 0x08}, 8) << -1 << Bytes{};
    // Five data bytes from byte 3 end at 3 + 5 = 8, exactly the report's length. With 0xC7 in the
    // next row they would end at 9, and the report is refused.
    QTest::newRow("fills the report")
        << Padded({0x02, 0xC6, 0x20, 1, 2, 3, 4, 5}, 8) << 0x10 << Bytes{1, 2, 3, 4, 5};
    QTest::newRow("runs past the report")
        << Padded({0x02, 0xC7, 0x20, 1, 2, 3, 4, 5}, 8) << -1 << Bytes{};
}

void TestReports::parseWriteReport() {
    QFETCH(Bytes, report);
    QFETCH(int, address);
    QFETCH(Bytes, data);
    const auto transfer =
        ParseWriteReport(report.data(), static_cast<std::uint32_t>(report.size()));
    QCOMPARE(transfer.has_value(), address >= 0);
    if (transfer) {
        QCOMPARE(transfer->address, address);
        QCOMPARE(Bytes(transfer->data.begin(), transfer->data.end()), data);
        // The count is rebuilt from the data plus the address byte: five data bytes give 6, as in
        // 0xC6.
        QCOMPARE(transfer->BusByteCount(), static_cast<std::uint8_t>(data.size() + 1));
    }
}

void TestReports::parseReadRequest_data() {
    QTest::addColumn<Bytes>("report");
    QTest::addColumn<int>("address");  // -1: malformed
    QTest::addColumn<int>("count");
    QTest::newRow("register block") << Padded({0x03, 0x04, 0x21}, 8) << 0x10 << 4;
    // The limit comes from the reply, where id and count take two bytes: 2 + 6 = 8 fits, 2 + 7 = 9
    // does not.
    QTest::newRow("fills the reply") << Padded({0x03, 0x06, 0x21}, 8) << 0x10 << 6;
    QTest::newRow("runs past the reply") << Padded({0x03, 0x07, 0x21}, 8) << -1 << 0;
    QTest::newRow("count 0") << Padded({0x03, 0x00, 0x21}, 8) << -1 << 0;
    QTest::newRow("read bit missing") << Padded({0x03, 0x04, 0x20}, 8) << -1 << 0;
}

void TestReports::parseReadRequest() {
    QFETCH(Bytes, report);
    QFETCH(int, address);
    QFETCH(int, count);
    const auto transfer =
        ParseReadRequest(report.data(), static_cast<std::uint32_t>(report.size()));
    QCOMPARE(transfer.has_value(), address >= 0);
    if (transfer) {
        QCOMPARE(transfer->address, address);
        // Cast because QCOMPARE wants both sides to be of one type.
        QCOMPARE(int(transfer->count), count);
    }
}

// No application object is created, so the tests cannot count on an event loop.
QTEST_APPLESS_MAIN(TestReports)
#include "test_reports.moc"

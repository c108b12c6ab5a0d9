/*
 * Checks how the engine turns adapter reports into bus transfers, and the outcome of those
 * transfers into replies. Each test gives the engine a LinePort on a Wire, opens a handle and then
 * writes and reads reports; the transport opened through the port logs its calls in the Wire and
 * answers for the devices listed there. The table test adds its own results to the same list, so
 * one comparison covers calls, results and their order. The Wire must outlive the engine, because
 * port and transport keep references to it.
 */
#include <QtTest>

#include <memory>
#include <set>

#include "link/products.h"
#include "link/report_engine.h"
#include "link/reports.h"
#include "support/transcript.h"

using namespace tmv14;

// Lets QTest hold the steps as a column type. The macro has to stand at global scope, outside any
// namespace.
Q_DECLARE_METATYPE(std::vector<Bytes>)

namespace {

// What the test and the transports it hands out share: the devices that answer, whether the bus
// is there, and a line for every call a transport took.
struct Wire {
    std::set<int> devices{0x10};
    bool attached = true;
    // Answers() can set it and Open() clears it; while it is set, no transfer is answered.
    bool gone = false;
    bool goneOnFailure = false;  // the next failed transfer finds the bus gone
    QStringList lines;
};

// Keeps each call as a line: "probe 10", "write 10 @08: 54 86", "read 10 @0C 4" ("@?" when the
// engine cannot tell the register). Reads fill in 0xA5 for a probe and the register numbers
// otherwise, even when they fail, so that a reply passing on a failed read's bytes shows.
class LineTransport final : public ByteTransport {
public:
    explicit LineTransport(Wire& wire) : wire_(wire) {}

    // Needs room for at least one byte. The byte is stored before the result is known, so a caller
    // has to go by the return value and not by what the buffer holds.
    bool Probe(int address, std::span<std::uint8_t> answer) override {
        wire_.lines << QStringLiteral("probe %1").arg(address, 2, 16, QLatin1Char('0'));
        answer[0] = 0xA5;
        return Answers(address);
    }
    // Empty values mean that the register number goes out alone; the line then ends at the colon,
    // without a trailing blank.
    bool WriteRegisters(int address, std::uint8_t first,
                        std::span<const std::uint8_t> values) override {
        wire_.lines << QStringLiteral("write %1 @%2:%3")
                           .arg(address, 2, 16, QLatin1Char('0'))
                           .arg(first, 2, 16, QLatin1Char('0'))
                           .arg(values.empty() ? QString()
                                               : " " + Hex(Bytes(values.begin(), values.end())));
        return Answers(address);
    }
    bool ReadRegisters(int address, std::optional<std::uint8_t> first,
                       std::span<std::uint8_t> values) override {
        wire_.lines << QStringLiteral("read %1 @%2 %3")
                           .arg(address, 2, 16, QLatin1Char('0'))
                           .arg(first ? QStringLiteral("%1").arg(*first, 2, 16, QLatin1Char('0'))
                                      : QStringLiteral("?"))
                           .arg(values.size());
        // With a first register of 8 and four values this stores 8, 9, 10 and 11; without a
        // register it starts at 0xE0. The cast wraps past 0xFF to 0.
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = static_cast<std::uint8_t>(first.value_or(0xE0) + i);
        }
        return Answers(address);
    }
    bool Gone() override { return wire_.gone; }

private:
    // Once gone is set every address fails, even one in devices. With goneOnFailure, a transfer to
    // 0x11 while only 0x10 is listed sets gone, and later transfers fail until the port is opened
    // again.
    bool Answers(int address) {
        const bool answers = !wire_.gone && wire_.devices.contains(address);
        wire_.gone = wire_.gone || (!answers && wire_.goneOnFailure);
        return answers;
    }
    Wire& wire_;
};

class LinePort final : public TransportPort {
public:
    LinePort(Wire& wire, std::uint32_t productId) : wire_(wire), productId_(productId) {}
    // An empty result means there is nothing to open. Clearing gone gives a new transport a
    // working bus after the last one was lost; without that, the second handle in transportGone()
    // would start out gone.
    OpenedTransport Open() override {
        if (!wire_.attached) {
            return {};
        }
        wire_.gone = false;
        return {std::make_unique<LineTransport>(wire_), productId_};
    }
    std::uint32_t Count() override { return wire_.attached ? 1 : 0; }

private:
    Wire& wire_;
    std::uint32_t productId_;
};

// A report of `size` bytes; an empty one stands for a read.
Bytes Report(std::initializer_list<std::uint8_t> head, std::size_t size = 8) {
    return Padded(head, size);
}
// Since an empty step means a read, the table cannot hold a write of length zero.
const Bytes Read;

// A reply line as the test writes it down: "R:" and the reply's bytes.
QString Reply(std::initializer_list<std::uint8_t> head, std::size_t size = 8) {
    return QStringLiteral("R:") + Hex(Padded(head, size));
}

}  // namespace

// QTest runs repliesToReports_data() first and then repliesToReports() once for each row; the
// other slots have no table and run once.
class TestReportEngine : public QObject {
    Q_OBJECT

private slots:
    void repliesToReports_data();
    void repliesToReports();
    void handlesAndPipe();
    void transportGone();
};

// Byte 2 of a bus report is the address shifted left by one, with bit 0 set for a read: 0x10 is
// sent as 0x20 or 0x21, and 0x11 as 0x22 or 0x23.
void TestReportEngine::repliesToReports_data() {
    QTest::addColumn<uint>("product");
    QTest::addColumn<std::vector<Bytes>>("steps");  // each written, or read when empty
    QTest::addColumn<QStringList>("lines");         // transport calls, "W<result>", "R:<reply>"

    // Held as a uint because QTest compares the type of a streamed value with the type of its
    // column.
    const uint bus = ProductId::SmallC4;
    QTest::newRow("probe answered") << bus << std::vector{Report({0x03, 0x02, 0x21}), Read}
                                    << QStringList{"probe 10", "W8", Reply({0x03, 0x02, 0xA5})};
    // The transport stores 0xA5 here too, so a reply that copied the byte without looking at the
    // result would fail this row.
    QTest::newRow("probe not answered: no count, no bytes")
        << bus << std::vector{Report({0x03, 0x02, 0x23}), Read}
        << QStringList{"probe 11", "W8", Reply({0x03})};
    // 0xC6 is the flags 0xC0 plus a count of six bus bytes: address, register 0x08 and four
    // values. 0xC2 counts address and register alone, so it sets the pointer and writes no value;
    // the read after it starts at 8.
    QTest::newRow("block written, pointed at, read")
        << bus
        << std::vector{Report({0x02, 0xC6, 0x20, 0x08, 0x54, 0x86, 0x03, 0x14}),
                       Read,
                       Report({0x02, 0xC2, 0x20, 0x08}),
                       Read,
                       Report({0x03, 0x04, 0x21}),
                       Read}
        << QStringList{"write 10 @08: 54 86 03 14",
                       "W8",
                       Reply({0x02, 0x06}),
                       "write 10 @08:",
                       "W8",
                       Reply({0x02, 0x02}),
                       "read 10 @08 4",
                       "W8",
                       Reply({0x03, 0x04, 8, 9, 10, 11})};
    // The pointer moves on by one for each byte: one value written at 8 leaves it at 9, and four
    // bytes read leave it at 13, logged as 0d. The last read therefore brings 13 to 16.
    QTest::newRow("a read goes on where the last transfer left the pointer")
        << bus
        << std::vector{Report({0x02, 0xC3, 0x20, 0x08, 0x54}), Report({0x03, 0x04, 0x21}),
                       Report({0x03, 0x04, 0x21}), Read}
        << QStringList{"write 10 @08: 54",
                       "W8",
                       "read 10 @09 4",
                       "W8",
                       "read 10 @0d 4",
                       "W8",
                       Reply({0x03, 0x04, 13, 14, 15, 16})};
    QTest::newRow("a probe leaves the pointer unknown")
        << bus
        << std::vector{Report({0x02, 0xC2, 0x20, 0x08}), Report({0x03, 0x02, 0x21}),
                       Report({0x03, 0x04, 0x21})}
        << QStringList{"write 10 @08:", "W8", "probe 10", "W8", "read 10 @? 4", "W8"};
    // No pointer was set, so the transport fills in 0xE0 to 0xE3 and then fails. None of these
    // bytes may reach the reply.
    QTest::newRow("a failed read passes on no bytes")
        << bus << std::vector{Report({0x03, 0x04, 0x23}), Read}
        << QStringList{"read 11 @? 4", "W8", Reply({0x03})};
    // The probe's reply, 03 02 A5, is still waiting when the second report is written, and is
    // lost. Address 0x11 is silent, so what is left is an 02 without a count, and a second read
    // finds nothing.
    QTest::newRow("a report's reply replaces one not read")
        << bus
        << std::vector{Report({0x03, 0x02, 0x21}), Report({0x02, 0xC2, 0x22, 0x08}), Read, Read}
        << QStringList{"probe 10", "W8", "write 11 @08:", "W8", Reply({0x02}), "R:"};
    // In turn: the flags 0xC0 are missing; the count covers the address but no register; a write
    // has the read bit; seven bytes are asked for where id and count leave room for six; a read
    // lacks the read bit; the id is unknown. Each is still taken in full, and all but the last
    // leave a reply.
    QTest::newRow("malformed reports: status 0, nothing on the bus")
        << bus
        << std::vector{Report({0x02, 0x02, 0x20, 0x08}),
                       Read,
                       Report({0x02, 0xC1, 0x20}),
                       Read,
                       Report({0x02, 0xC2, 0x21, 0x08}),
                       Read,
                       Report({0x03, 0x07, 0x21}),
                       Read,
                       Report({0x03, 0x02, 0x20}),
                       Read,
                       Report({0x07}),
                       Read}
        << QStringList{"W8", Reply({0x02}), "W8", Reply({0x02}), "W8", Reply({0x02}),
                       "W8", Reply({0x03}), "W8", Reply({0x03}), "W8", "R:"};
    QTest::newRow("reports of another length never leave the host")
        << bus
        << std::vector{Report({0x03, 0x02, 0x21}, 7), Read, Report({0x03, 0x02, 0x21}, 64), Read}
        << QStringList{"W0", "R:", "W0", "R:"};
    // The enable report is taken but leaves no reply, hence the bare R: after it. While the switch
    // is off, probe and pointer write get a reply without a count and the transport is not called.
    QTest::newRow("I2C off until switched on")
        << uint{ProductId::Small70}
        << std::vector{Report({0x03, 0x02, 0x21}),
                       Read,
                       Report({0x01, 0x01}),
                       Read,
                       Report({0x03, 0x02, 0x21}),
                       Read,
                       Report({0x01, 0x00}),
                       Report({0x02, 0xC2, 0x20, 0x08}),
                       Read}
        << QStringList{
               "W8", Reply({0x03}), "W8",         "R:", "probe 10", "W8", Reply({0x03, 0x02, 0xA5}),
               "W8", "W8",          Reply({0x02})};
    QTest::newRow("64-byte reports")
        << uint{ProductId::Large73}
        << std::vector{Report({0x01, 0x01}, 64), Report({0x02, 0xC2, 0x20, 0x00}, 64), Read}
        << QStringList{"W64", "write 10 @00:", "W64", Reply({0x02, 0x02}, 64)};
    QTest::newRow("an unknown product takes 8-byte reports, its I2C off")
        << 0x1234u << std::vector{Report({0x01, 0x01}), Report({0x03, 0x02, 0x21}), Read}
        << QStringList{"W8", "probe 10", "W8", Reply({0x03, 0x02, 0xA5})};
}

void TestReportEngine::repliesToReports() {
    QFETCH(uint, product);
    QFETCH(std::vector<Bytes>, steps);
    QFETCH(QStringList, lines);

    Wire wire;
    ReportEngine engine(std::make_unique<LinePort>(wire, product));
    const AdapterHandle handle = engine.OpenAdapter();
    QVERIFY(handle);
    for (const Bytes& step : steps) {
        if (step.empty()) {
            // A new zeroed buffer for each read, of which only the counted bytes are compared.
            ReportBuffer reply{};
            const auto count =
                engine.ReadAdapterReport(handle, AdapterPipe, reply.data(), reply.size());
            wire.lines << QStringLiteral("R:") + Hex(Bytes(reply.begin(), reply.begin() + count));
        } else {
            // The engine runs while the argument is worked out, so the transport's lines are in
            // the list before the result is added.
            wire.lines << QStringLiteral("W%1").arg(engine.WriteAdapterReport(
                handle, AdapterPipe, step.data(), static_cast<std::uint32_t>(step.size())));
        }
    }
    QCOMPARE(wire.lines, lines);
}

void TestReportEngine::handlesAndPipe() {
    Wire wire;
    wire.attached = false;
    ReportEngine engine(std::make_unique<LinePort>(wire, ProductId::SmallC4));
    QCOMPARE(engine.CountAdapters(), 0u);
    QVERIFY(!engine.OpenAdapter());

    wire.attached = true;
    QCOMPARE(engine.CountAdapters(), 1u);
    const AdapterHandle handle = engine.OpenAdapter();
    QVERIFY(handle);
    QCOMPARE(engine.OpenAdapter(), handle);
    QCOMPARE(engine.GetAdapterProductId(handle), uint{ProductId::SmallC4});

    const Bytes probe = Report({0x03, 0x02, 0x21});
    ReportBuffer reply{};
    // The report itself is well formed, as the third write shows, so the zeros come from the pipe
    // and the null handle. The empty log proves that neither call reached the bus.
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe + 1, probe.data(), 8), 0u);
    QCOMPARE(engine.WriteAdapterReport(nullptr, AdapterPipe, probe.data(), 8), 0u);
    QVERIFY(wire.lines.isEmpty());
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe, probe.data(), 8), 8u);
    // Neither the wrong pipe nor a length of zero uses up the reply: the read of three bytes after
    // them still gets its start.
    QCOMPARE(engine.ReadAdapterReport(handle, AdapterPipe + 1, reply.data(), 8), 0u);
    QCOMPARE(engine.ReadAdapterReport(handle, AdapterPipe, reply.data(), 0), 0u);
    QCOMPARE(engine.ReadAdapterReport(handle, AdapterPipe, reply.data(), 3), 3u);  // cut to fit
    QCOMPARE(Hex(Bytes(reply.begin(), reply.begin() + 3)), QStringLiteral("03 02 A5"));

    // A closed handle stays closed; the next open is another handle.
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe, probe.data(), 8), 8u);
    // The write just before left a reply waiting, so the 0 from the next read is due to the closed
    // handle and not to a lack of replies.
    engine.CloseAdapter(handle);
    QCOMPARE(engine.ReadAdapterReport(handle, AdapterPipe, reply.data(), 8), 0u);
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe, probe.data(), 8), 0u);
    QCOMPARE(engine.GetAdapterProductId(handle), 0u);
    QVERIFY(!engine.AdapterGone(handle));
    const AdapterHandle reopened = engine.OpenAdapter();
    QVERIFY(reopened && reopened != handle);
}

void TestReportEngine::transportGone() {
    Wire wire;
    wire.goneOnFailure = true;
    ReportEngine engine(std::make_unique<LinePort>(wire, ProductId::SmallC4));
    const AdapterHandle handle = engine.OpenAdapter();
    const Bytes probe = Report({0x03, 0x02, 0x21});
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe, probe.data(), 8), 8u);
    QVERIFY(!engine.AdapterGone(handle));

    // The transfer fails because the bus went: no reply, not even the one before.
    const Bytes silent = Report({0x02, 0xC2, 0x22, 0x08});
    // Without goneOnFailure this write would return 8 and leave a reply without a count, as in the
    // table. A lost bus turns the result into 0.
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe, silent.data(), 8), 0u);
    ReportBuffer reply{};
    QCOMPARE(engine.ReadAdapterReport(handle, AdapterPipe, reply.data(), 8), 0u);
    QVERIFY(engine.AdapterGone(handle));
    QCOMPARE(engine.GetAdapterProductId(handle), 0u);
    QCOMPARE(engine.WriteAdapterReport(handle, AdapterPipe, probe.data(), 8), 0u);
    // The third write went to a handle already known as gone, so it added no line.
    QCOMPARE(wire.lines, (QStringList{"probe 10", "write 11 @08:"}));

    // Gone without a transfer, as a device watch asks: the handle is not given again.
    const AdapterHandle next = engine.OpenAdapter();
    // Open() has cleared gone, so the new handle starts on a working transport.
    QVERIFY(next && next != handle);
    wire.gone = true;
    QVERIFY(engine.AdapterGone(next));
    wire.attached = false;
    QVERIFY(!engine.OpenAdapter());
}

// Runs the tests without an application object. The moc file is included below because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestReportEngine)
#include "test_report_engine.moc"

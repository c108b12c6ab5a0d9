/*
 * Drives a tracing adapter wrapped around a simulated one and checks the text it writes to a
 * string stream. One test compares a whole session line by line, another checks that repeated
 * count answers collapse into one line, and the last checks that results come back unchanged
 * through the wrapper. Calls made on the simulator directly leave no trace line, which the tests
 * use to change its state unseen.
 */
#include <QRegularExpression>
#include <QtTest>
#include <sstream>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/trace_adapter.h"

using namespace tmv14;

class TestTraceAdapter : public QObject {
    Q_OBJECT

private slots:
    void tracesEveryReportWithTimeAndHandle();
    void passesResultsThrough();
    void repeatedCountTracedOnce_data();
    void repeatedCountTracedOnce();
};

namespace {

QStringList Lines(const std::ostringstream& out) {
    return QString::fromStdString(out.str()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString HandleText(AdapterHandle handle) {
    std::ostringstream text;
    // The cast makes the stream print the handle as an address. The expected lines must use the
    // same form as the trace, where a null handle shows as 0.
    text << static_cast<const void*>(handle);
    return QString::fromStdString(text.str());
}

}  // namespace

void TestTraceAdapter::tracesEveryReportWithTimeAndHandle() {
    SimAdapter sim;
    std::ostringstream out;
    TracingAdapter adapter(sim, out);
    const AdapterHandle handle = adapter.OpenAdapter();
    adapter.SetAdapterReadTimeout(handle, 1000);
    EnableI2C(adapter, handle);
    QVERIFY(Probe(adapter, handle, I2cAddress(0x10)) == ProbeResult::Answered);
    QVERIFY(Probe(adapter, handle, I2cAddress(0x11)) != ProbeResult::Answered);
    adapter.CloseAdapter(handle);

    const QString h = HandleText(handle);
    // The third byte of each probe is the address shifted left by one with the read bit set: 0x10
    // gives 21 and 0x11 gives 23. The second reply has 00 as its byte 1, so that probe does not
    // count as answered.
    const QStringList expected{
        "handle " + h + " open",
        "handle " + h + " timeout 1000 ms",
        "handle " + h + " product 3A70",
        "handle " + h + " write pipe 1 8/8: 01 01 00 00 00 00 00 00",
        "handle " + h + " write pipe 1 8/8: 03 02 21 00 00 00 00 00",
        "handle " + h + " read pipe 1 8/8: 03 02 00 00 00 00 00 00",
        "handle " + h + " write pipe 1 8/8: 03 02 23 00 00 00 00 00",
        "handle " + h + " read pipe 1 8/8: 03 00 00 00 00 00 00 00",
        "handle " + h + " close",
    };
    const QStringList lines = Lines(out);
    // A failed QCOMPARE returns from the test, so the loop below can index expected without
    // running past its end.
    QCOMPARE(lines.size(), expected.size());
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (.*)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto match = stamp.match(lines[i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(match.captured(1), expected[i]);
    }
}

// A loop that waits for an adapter asks the count without end; the trace says each answer once.
void TestTraceAdapter::repeatedCountTracedOnce_data() {
    QTest::addColumn<QString>("calls");  // c: count, u: unplug, o: open
    QTest::addColumn<QString>("traced");
    QTest::newRow("same answer") << "cccc"
                                 << "count 1";
    QTest::newRow("answer changes") << "ccuccc"
                                    << "count 1|count 0";
    QTest::newRow("another line between") << "ccocc"
                                          << "count 1|open|count 1";
}

void TestTraceAdapter::repeatedCountTracedOnce() {
    QFETCH(QString, calls);
    QFETCH(QString, traced);
    SimAdapter sim;
    std::ostringstream out;
    TracingAdapter adapter(sim, out);
    for (const QChar call : calls) {
        if (call == QLatin1Char('c')) {
            adapter.CountAdapters();
        } else if (call == QLatin1Char('u')) {
            // Unplugging acts on the simulator, not on the wrapper, so it adds no line of its own.
            // Only the changed count shows it.
            sim.Unplug();
        } else {
            adapter.OpenAdapter();
        }
    }
    QStringList shown;
    for (const QString& line : Lines(out)) {
        // Split at blanks, a line is stamp, "handle", the handle, then the rest, so field 3
        // onwards of a count line is "count 1".
        shown << line.section(QLatin1Char(' '), 3);  // after the time stamp and the handle
    }
    QCOMPARE(shown.join(QLatin1Char('|')), traced);
}

void TestTraceAdapter::passesResultsThrough() {
    SimSetup setup;
    setup.productId = ProductId::Large73;
    setup.adapterCount = 2;
    SimAdapter sim(setup);
    std::ostringstream out;
    TracingAdapter adapter(sim, out);
    QCOMPARE(adapter.OpenAdapter(), sim.OpenAdapter());
    const AdapterHandle handle = sim.OpenAdapter();
    QCOMPARE(adapter.CountAdapters(), 2u);
    QCOMPARE(adapter.GetAdapterProductId(handle), 0x3A73u);

    // A read that times out shows no bytes; the adapter's own result reaches the caller.
    std::uint8_t reply[64] = {0xAA};
    QCOMPARE(adapter.ReadAdapterReport(handle, AdapterPipe, reply, 64), 0u);
    // The trace shows the bytes handed in, not the 0 accepted. AA 00 also shows that the read that
    // timed out left the start of the buffer as it was.
    QCOMPARE(adapter.WriteAdapterReport(nullptr, AdapterPipe, reply, 2), 0u);
    const QStringList lines = Lines(out);
    QCOMPARE(lines.size(), 5);
    QVERIFY2(lines[1].endsWith(" count 2"), qPrintable(lines[1]));
    QVERIFY2(lines[2].endsWith(" product 3A73"), qPrintable(lines[2]));
    QVERIFY2(lines[3].endsWith(" read pipe 1 0/64:"), qPrintable(lines[3]));
    QVERIFY2(lines[4].endsWith("handle 0 write pipe 1 0/2: AA 00"), qPrintable(lines[4]));
}

QTEST_APPLESS_MAIN(TestTraceAdapter)
#include "test_trace_adapter.moc"

#include <QtTest>
#include <sstream>

#include "link/reports.h"
#include "link/sim_adapter.h"
#include "link/trace_adapter.h"
#include "link/transactions.h"

using namespace tmv14;

class TestTraceAdapter : public QObject {
    Q_OBJECT

private slots:
    void everyReportAndReply();
};

// Each report and reply in hex, behind a time stamp and the handle; calls pass through.
void TestTraceAdapter::everyReportAndReply() {
    SimSetup setup;
    setup.presetRegisters = {0x54, 0x86, 0x03, 0x14};
    SimAdapter sim(setup);
    std::ostringstream out;
    TracingAdapter trace(sim, out);

    AdapterHandle handle = trace.OpenAdapter();
    QVERIFY(handle);
    std::uint8_t stale[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    QCOMPARE(trace.ReadAdapterReport(handle, AdapterPipe, stale, 8), 0u);  // nothing pending
    EnableI2C(trace, handle);
    QCOMPARE(ReadRegisterBlock(trace, handle, 0x20), (RegisterBlock{0x54, 0x86, 0x03, 0x14}));
    QCOMPARE(WriteRegisterBlock(trace, handle, 0x20, {1, 2, 3, 4}), WriteOutcome::Verified);
    trace.CloseAdapter(handle);

    QStringList lines = QString::fromStdString(out.str()).split('\n', Qt::SkipEmptyParts);
    const QString handleText =
        QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(handle), 16);
    static const QRegularExpression stamp(QStringLiteral("^ *\\d+\\.\\d{3} ms  (\\S+)  (.*)$"));
    QStringList calls;
    for (const QString& line : lines) {
        const auto match = stamp.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const bool pause = match.captured(2).startsWith(QStringLiteral("pause"));
        QCOMPARE(match.captured(1), pause ? QStringLiteral("0x0") : handleText);
        calls << match.captured(2);
    }
    QCOMPARE(calls, (QStringList{
                        "open",
                        "read  0/8:",
                        "write 8/8: 01 01 00 00 00 00 00 00",
                        "write 8/8: 02 C2 20 08 00 00 00 00",
                        "read  8/8: 02 02 00 00 00 00 00 00",
                        "write 8/8: 03 04 21 00 00 00 00 00",
                        "read  8/8: 03 04 54 86 03 14 00 00",
                        "write 8/8: 02 C6 20 08 01 02 03 04",
                        "read  8/8: 02 06 00 00 00 00 00 00",
                        "pause 100 ms",
                        "write 8/8: 02 C2 20 08 00 00 00 00",
                        "read  8/8: 02 02 00 00 00 00 00 00",
                        "write 8/8: 03 04 21 00 00 00 00 00",
                        "read  8/8: 03 04 01 02 03 04 00 00",
                        "close",
                    }));
    QCOMPARE(sim.Device(0x10)->registers[8], 1);
}

QTEST_APPLESS_MAIN(TestTraceAdapter)
#include "test_trace_adapter.moc"

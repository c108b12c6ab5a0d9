#include <QtTest>

#include "link/connect.h"
#include "link/sim_adapter.h"
#include "support/scan_ranges.h"
#include "support/scripted_adapter.h"
#include "support/transcript.h"

using namespace tmv14;

Q_DECLARE_METATYPE(tmv14::ConnectOutcome)

class TestConnect : public QObject {
    Q_OBJECT

private slots:
    void outcomes_data();
    void outcomes();
    void cancelledScan();
    void scanRanges_data();
    void scanRanges();
    void openedButNotCountedOnce_data();
    void openedButNotCountedOnce();
};

void TestConnect::outcomes_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<ConnectOutcome>("outcome");
    QTest::addColumn<bool>("holdsHandle");
    QTest::addColumn<int>("gatewayAddress");
    QTest::addColumn<int>("probes");
    QTest::newRow("no adapter") << "adapters=0" << ConnectOutcome::NoAdapter << false << 0 << 0;
    QTest::newRow("two adapters") << "adapters=2" << ConnectOutcome::TooManyAdapters << true << 0
                                  << 0;
    QTest::newRow("empty bus") << "devices=none" << ConnectOutcome::NoGateway << true << 0 << 127;
    QTest::newRow("gateway at 0x10")
        << "devices=10" << ConnectOutcome::Connected << true << 0x10 << 16;
    QTest::newRow("lowest of 0x50 and 0x10")
        << "devices=50+10" << ConnectOutcome::Connected << true << 0x10 << 16;
    // Report 6 is the probe of address 5: answered late, its reply must not answer address 6,
    // nor the gateway's reply address 0x11.
    QTest::newRow("late reply at an empty address")
        << "devices=10,late=6" << ConnectOutcome::Connected << true << 0x10 << 16;
    // Pulled out at the probe of address 7: the scan ends there.
    QTest::newRow("unplugged during the scan")
        << "devices=10,unplug=8" << ConnectOutcome::AdapterLost << true << 0 << 7;
}

void TestConnect::outcomes() {
    QFETCH(QString, setup);
    QFETCH(ConnectOutcome, outcome);
    QFETCH(bool, holdsHandle);
    QFETCH(int, gatewayAddress);
    QFETCH(int, probes);
    std::string error;
    const auto parsed = ParseSimSetup(setup.toStdString(), error);
    QVERIFY2(parsed, error.c_str());
    SimAdapter sim(*parsed);

    const ConnectResult result = ConnectGateway(sim);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.handle != nullptr, holdsHandle);
    QCOMPARE(result.gateway.value_or(I2cAddress(0)).Value(), gatewayAddress);

    // The read timeout is set right after the open, even without an adapter.
    const auto& calls = sim.Transcript();
    QCOMPARE(calls.at(0).op, SimCall::Op::Open);
    QCOMPARE(calls.at(1).op, SimCall::Op::SetTimeout);
    QCOMPARE(calls.at(1).handle, result.handle);
    QCOMPARE(calls.at(1).result, ConnectReadTimeoutMs);
    // Only a single adapter is switched to I2C and scanned.
    const QStringList writes = Transfers(calls).filter(QStringLiteral("W:"));
    const bool enabled = writes.contains(WriteLine({0x01, 0x01}, 8));
    QCOMPARE(enabled, parsed->adapterCount == 1);
    QCOMPARE(writes.size() - (enabled ? 1 : 0), probes);
}

void TestConnect::cancelledScan() {
    SimSetup setup;
    setup.deviceAddresses = {0x10};
    SimAdapter sim(setup);
    QList<int> asked;
    const ConnectResult result = ConnectGateway(sim, [&](int address) {
        asked << address;
        return address < 5;
    });
    QCOMPARE(result.outcome, ConnectOutcome::NoGateway);
    QVERIFY(result.handle);
    QVERIFY(!result.gateway);
    QCOMPARE(asked, (QList<int>{1, 2, 3, 4, 5}));
    // Addresses 1 to 4 were probed; the one that cancelled was not.
    QCOMPARE(Transfers(sim.Transcript()).filter(QStringLiteral("W:")).size(), 1 + 4);
}

void TestConnect::scanRanges_data() {
    AddScanRangeRows();
}

void TestConnect::scanRanges() {
    QFETCH(QList<int>, devices);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, gateway);
    QFETCH(QList<int>, probed);
    SimSetup setup;
    setup.deviceAddresses.assign(devices.begin(), devices.end());
    SimAdapter sim(setup);
    QList<int> addresses;
    const ConnectResult result = ConnectGateway(
        sim,
        [&](int address) {
            addresses << address;
            return true;
        },
        ScanRange{first, last});
    QCOMPARE(result.outcome, gateway ? ConnectOutcome::Connected : ConnectOutcome::NoGateway);
    QCOMPARE(result.gateway.value_or(I2cAddress(0)).Value(), gateway);
    QVERIFY(!addresses.isEmpty());
    QCOMPARE((QList<int>{addresses.front(), addresses.back()}), probed);
    QCOMPARE(addresses.size(), probed.back() - probed.front() + 1);
    // Each address asked was probed: one write each after the one that enables I2C.
    QCOMPARE(Transfers(sim.Transcript()).filter(QStringLiteral("W:")).size(), 1 + addresses.size());
}

void TestConnect::openedButNotCountedOnce_data() {
    QTest::addColumn<uint>("count");
    QTest::newRow("gone between open and count") << 0u;
    QTest::newRow("a second one came") << 2u;
}

// An adapter opened while the count is not one is neither switched to I2C nor scanned.
void TestConnect::openedButNotCountedOnce() {
    QFETCH(uint, count);
    ScriptedAdapter adapter(0x3A70);
    adapter.adapterCount = count;
    adapter.replies.push_back({{0x03, 0x02}, 8});  // a gateway would answer a probe
    const ConnectResult result = ConnectGateway(adapter);
    QCOMPARE(result.outcome, ConnectOutcome::TooManyAdapters);
    QCOMPARE(result.handle, adapter.Handle());
    QVERIFY(!result.gateway);
    QVERIFY(adapter.writes.empty());
}

QTEST_APPLESS_MAIN(TestConnect)
#include "test_connect.moc"

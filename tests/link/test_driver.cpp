/*
 * Builds the USB, bus and simulator drivers through their factory functions and checks what each
 * offers through the common Driver interface: the adapters listed and counted, the trace, the
 * problem messages and the device watch. The USB driver gets a fake backend and the bus driver a
 * path that is not there, so no hardware is needed. The last test bounds the simulator's record of
 * calls.
 */
#include <QtTest>
#include <sstream>
#include <string>

#include "link/driver.h"
#include "link/hid_adapter.h"
#include "link/reports.h"
#include "link/sim_adapter.h"

using namespace tmv14;

namespace {

// Two adapters of different vendors; none can be opened.
class TwoVendors final : public HidBackend {
public:
    std::vector<HidDeviceEntry> Enumerate() override {
        return {{"/dev/hidraw1", 0x0F00, 0x3A70, "a"}, {"/dev/hidraw2", 0x0E00, 0x3AC4, "b"}};
    }
    // Listing and counting must work from the enumeration alone, since no connection can be had
    // here.
    std::unique_ptr<HidConnection> Open(const std::string&) override { return nullptr; }
};

}  // namespace

// Qt Test carries table cells by metatype, so the optional is declared as one before a column can
// hold it.
Q_DECLARE_METATYPE(std::optional<std::uint16_t>)

class TestDriver : public QObject {
    Q_OBJECT

private slots:
    void usbKeepsToTheRequestedVendor_data();
    void usbKeepsToTheRequestedVendor();
    void tracerOnlyWhenAsked();
    void busDriverTellsTheBusProblem();
    void simulatorListsAndWatches();
    void programTranscriptStaysBounded_data();
    void programTranscriptStaysBounded();
};

void TestDriver::usbKeepsToTheRequestedVendor_data() {
    QTest::addColumn<std::optional<std::uint16_t>>("vendor");
    QTest::addColumn<std::vector<std::uint16_t>>("products");
    QTest::newRow("any vendor") << std::optional<std::uint16_t>()
                                << std::vector<std::uint16_t>{0x3A70, 0x3AC4};
    QTest::newRow("one vendor") << std::optional<std::uint16_t>(0x0E00)
                                << std::vector<std::uint16_t>{0x3AC4};
}

void TestDriver::usbKeepsToTheRequestedVendor() {
    QFETCH(std::optional<std::uint16_t>, vendor);
    QFETCH(std::vector<std::uint16_t>, products);
    Driver driver = MakeUsbDriver(vendor, nullptr, std::make_unique<TwoVendors>());
    std::vector<std::uint16_t> listed;
    for (const AttachedAdapter& attached : driver.AttachedAdapters()) {
        QVERIFY(attached.vendorId);
        QCOMPARE(attached.reportSize, 8u);
        listed.push_back(static_cast<std::uint16_t>(attached.productId.value()));
    }
    QCOMPARE(listed, products);
    // The count must obey the same vendor filter as the list: 2 for any vendor, 1 for 0x0E00.
    QCOMPARE(driver.adapter().CountAdapters(), products.size());
}

// Each call is traced as one line, only when a trace was asked for.
void TestDriver::tracerOnlyWhenAsked() {
    const SimSetup setup;
    // Declared before the drivers so that it outlives the one that is given its address.
    std::ostringstream trace;
    Driver plain = MakeSimulatorDriver(setup, nullptr);
    Driver traced = MakeSimulatorDriver(setup, &trace);
    for (Driver* driver : {&plain, &traced}) {
        const AdapterHandle handle = driver->adapter().OpenAdapter();
        QCOMPARE(driver->adapter().GetAdapterProductId(handle), ProductId::Small70);
        driver->adapter().CountAdapters();
    }
    QStringList lines = QString::fromStdString(trace.str()).split('\n', Qt::SkipEmptyParts);
    // Both drivers make the same three calls, so six lines would mean that the plain one was
    // traced too.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith(" open"));
    QVERIFY(lines[1].endsWith(" product 3A70"));
    QVERIFY(lines[2].endsWith(" handle 0 count 1"));
}

// The bus driver tells why a bus cannot be opened, and offers no adapter.
void TestDriver::busDriverTellsTheBusProblem() {
    std::vector<std::string> problems;
    Driver driver = MakeBusDriver("/nonexistent/i2c-99", nullptr,
                                  [&](const std::string& line) { problems.push_back(line); });
    QCOMPARE(driver.adapter().CountAdapters(), 0u);
    QVERIFY(!driver.adapter().OpenAdapter());
    // One line in all, although both a count and an open were asked for: the problem is not told
    // again with each call.
    QCOMPARE(problems.size(), std::size_t{1});
    QVERIFY(problems.front().starts_with("/nonexistent/i2c-99: no such I2C bus node"));
}

// The simulator's adapters are listed by their place, and an unplug wakes the watch.
void TestDriver::simulatorListsAndWatches() {
    SimSetup setup;
    setup.adapterCount = 2;
    // Reports are counted from 1, so the adapter is pulled out at the first report written, which
    // is the one EnableI2C sends below.
    setup.unplugReport = 1;
    Driver driver = MakeSimulatorDriver(setup, nullptr);
    const std::vector<AttachedAdapter> attached = driver.AttachedAdapters();
    QCOMPARE(attached.size(), std::size_t{2});
    QCOMPARE(attached[1].node, std::string("simulated:1"));
    QCOMPARE(attached[1].productId, std::optional(ProductId::Small70));
    QVERIFY(!attached[1].vendorId);

    DeviceWatch& watch = driver.Watch();
    QVERIFY(watch.FileDescriptor() >= 0);
    // Nothing may be pending yet; otherwise the change seen after the unplug would prove nothing.
    QVERIFY(!watch.TakeChanges());
    EnableI2C(driver.adapter(), driver.adapter().OpenAdapter());
    QVERIFY(watch.TakeChanges());
    // Taking the changes clears them, so one unplug is told once.
    QVERIFY(!watch.TakeChanges());
    QCOMPARE(driver.AttachedAdapters().size(), std::size_t{1});
}

// A bench run waits for hours, asking the simulator all the while; its memory must not grow.
void TestDriver::programTranscriptStaysBounded_data() {
    QTest::addColumn<int>("calls");
    QTest::newRow("a few") << 10;
    QTest::newRow("a long wait") << 100000;
}

void TestDriver::programTranscriptStaysBounded() {
    QFETCH(int, calls);
    const SimSetup setup;
    Driver driver = MakeSimulatorDriver(setup, nullptr);
    for (int i = 0; i < calls; ++i) {
        driver.adapter().CountAdapters();
    }
    const std::size_t kept = dynamic_cast<SimAdapter&>(driver.adapter()).Transcript().size();
    // The lower bound keeps the recent calls available: a short run must lose none of its calls.
    // The upper bound leaves room for trimming in batches instead of at every call. The long row
    // tests it only while its number of calls is at least twice ProgramTranscriptCalls.
    QVERIFY(kept >= std::min<std::size_t>(static_cast<std::size_t>(calls), ProgramTranscriptCalls));
    QVERIFY(kept < 2 * ProgramTranscriptCalls);
}

// Creates no application object, so no event loop runs and the watch above is asked directly.
QTEST_APPLESS_MAIN(TestDriver)
#include "test_driver.moc"

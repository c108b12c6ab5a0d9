#include <QtTest>
#include <sstream>

#include "link/driver.h"
#include "link/sim_adapter.h"
#include "link/trace_adapter.h"

using namespace tmv14;

namespace {

// Two adapters of different vendors; none can be opened.
class TwoVendors final : public HidBackend {
public:
    std::vector<HidDeviceEntry> Enumerate() override {
        return {{"/dev/hidraw1", 0x0F00, 0x3A70, "a"}, {"/dev/hidraw2", 0x0E00, 0x3AC4, "b"}};
    }
    std::unique_ptr<HidConnection> Open(const std::string&) override { return nullptr; }
};

}  // namespace

Q_DECLARE_METATYPE(std::optional<std::uint16_t>)

class TestDriver : public QObject {
    Q_OBJECT

private slots:
    void usbKeepsToTheRequestedVendor_data();
    void usbKeepsToTheRequestedVendor();
    void tracerOnlyWhenAsked();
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
    DriverRequest request;
    request.vendorId = vendor;
    Driver driver = MakeDriver(request, nullptr, {}, std::make_unique<TwoVendors>());
    QVERIFY(dynamic_cast<HidAdapter*>(&driver.adapter()));
    std::vector<std::uint16_t> listed;
    for (const AttachedAdapter& attached : driver.AttachedAdapters()) {
        QVERIFY(attached.vendorId);
        listed.push_back(static_cast<std::uint16_t>(attached.productId));
    }
    QCOMPARE(listed, products);
    QCOMPARE(driver.adapter().CountAdapters(), products.size());
}

void TestDriver::tracerOnlyWhenAsked() {
    DriverRequest request;
    request.simulation = SimSetup{};
    Driver plain = MakeDriver(request, nullptr, {});
    QVERIFY(dynamic_cast<SimAdapter*>(&plain.adapter()));

    std::ostringstream trace;
    Driver traced = MakeDriver(request, &trace, {});
    QVERIFY(dynamic_cast<TracingAdapter*>(&traced.adapter()));
    traced.adapter().CountAdapters();
    QVERIFY(!trace.str().empty());
}

// The simulator's adapters are listed by their place, and a plug or unplug wakes the watch.
void TestDriver::simulatorListsAndWatches() {
    DriverRequest request;
    request.simulation = SimSetup{};
    request.simulation->adapterCount = 2;
    Driver driver = MakeDriver(request, nullptr, {});
    auto* simulator = dynamic_cast<SimAdapter*>(&driver.adapter());
    QVERIFY(simulator);
    const std::vector<AttachedAdapter> attached = driver.AttachedAdapters();
    QCOMPARE(attached.size(), std::size_t{2});
    QCOMPARE(attached[1].node, std::string("simulated:1"));
    QCOMPARE(attached[1].productId, ProductId::Small70);
    QVERIFY(!attached[1].vendorId);

    DeviceWatch& watch = driver.Watch();
    QVERIFY(watch.FileDescriptor() >= 0);
    QVERIFY(!watch.TakeChanges());
    simulator->Unplug();
    QVERIFY(watch.TakeChanges());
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
    DriverRequest request;
    request.simulation = SimSetup{};
    Driver driver = MakeDriver(request, nullptr, {});
    for (int i = 0; i < calls; ++i) {
        driver.adapter().CountAdapters();
    }
    const std::size_t kept = dynamic_cast<SimAdapter&>(driver.adapter()).Transcript().size();
    QVERIFY(kept >= std::min<std::size_t>(static_cast<std::size_t>(calls), ProgramTranscriptCalls));
    QVERIFY(kept < 2 * ProgramTranscriptCalls);
}

QTEST_APPLESS_MAIN(TestDriver)
#include "test_driver.moc"

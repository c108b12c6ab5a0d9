#include <QtTest>

#include <map>

#include "link/connect.h"
#include "link/hid_adapter.h"
#include "link/reports.h"
#include "link/transactions.h"
#include "support/transcript.h"

using namespace tmv14;

namespace {

// Stands in for hidapi: devices can be attached and pulled, and every hid_write is recorded.
// Each report written is answered with the next of `answers`, queued for reading; the one
// marked late arrives only during the wait after the read that waited for it timed out. An empty
// answer is none.
struct FakeBus {
    std::vector<HidDeviceEntry> attached;
    std::vector<Bytes> written;
    std::map<std::string, int> openCount;
    std::vector<Bytes> answers;
    std::size_t lateAnswer = SIZE_MAX;  // index into answers
    std::vector<Bytes> queued;
    std::optional<Bytes> late;
    bool lateDue = false;  // the read that waited for it has timed out
    int lastTimeout = -2;
    int waits = 0;         // reads that were given time to wait for a reply
    int writeAnswer = -2;  // what hid_write returns; -2 for the full length
    // A connection reaches its device only while that attachment stays attached.
    bool pulled(const std::string& path, const std::string& attachment) const {
        return std::ranges::none_of(
            attached, [&](const auto& e) { return e.path == path && e.attachment == attachment; });
    }
    std::string attachmentAt(const std::string& path) const {
        const auto found = std::ranges::find(attached, path, &HidDeviceEntry::path);
        return found == attached.end() ? std::string() : found->attachment;
    }
};

class FakeConnection final : public HidConnection {
public:
    FakeConnection(FakeBus& bus, std::string path)
        : bus_(bus), path_(std::move(path)), attachment_(bus.attachmentAt(path_)) {}
    int Read(std::uint8_t* data, std::size_t length, int timeoutMs) override {
        bus_.lastTimeout = timeoutMs;
        bus_.waits += timeoutMs > 0 ? 1 : 0;
        if (bus_.pulled(path_, attachment_))
            return -1;
        // A late answer misses the read that waits for it and comes during the next wait.
        if (bus_.queued.empty() && bus_.late && timeoutMs > 0 && bus_.lateDue) {
            bus_.queued.push_back(*bus_.late);
            bus_.late.reset();
        }
        if (bus_.queued.empty()) {
            bus_.lateDue = bus_.late && timeoutMs > 0;
            return 0;
        }
        Bytes reply = bus_.queued.front();
        bus_.queued.erase(bus_.queued.begin());
        const std::size_t count = std::min(length, reply.size());
        std::copy_n(reply.begin(), count, data);
        return static_cast<int>(count);
    }
    int Write(const std::uint8_t* data, std::size_t length) override {
        if (bus_.pulled(path_, attachment_))
            return -1;
        bus_.written.emplace_back(data, data + length);
        const std::size_t index = bus_.written.size() - 1;
        if (index < bus_.answers.size() && !bus_.answers[index].empty()) {
            if (index == bus_.lateAnswer) {
                bus_.late = bus_.answers[index];
            } else {
                bus_.queued.push_back(bus_.answers[index]);
            }
        }
        return bus_.writeAnswer == -2 ? static_cast<int>(length) : bus_.writeAnswer;
    }

private:
    FakeBus& bus_;
    std::string path_;
    std::string attachment_;
};

class FakeBackend final : public HidBackend {
public:
    explicit FakeBackend(FakeBus& bus) : bus_(bus) {}
    std::vector<HidDeviceEntry> Enumerate() override { return bus_.attached; }
    std::unique_ptr<HidConnection> Open(const std::string& path) override {
        if (bus_.pulled(path, bus_.attachmentAt(path)))
            return nullptr;
        ++bus_.openCount[path];
        return std::make_unique<FakeConnection>(bus_, path);
    }

private:
    FakeBus& bus_;
};

const HidDeviceEntry Keyboard{"/dev/hidraw0", 0x1234, 0x0001, "0003:1234:0001.0001"};
const HidDeviceEntry Small{"/dev/hidraw1", 0x0F00, 0x3A70, "0003:0F00:3A70.0002"};
const HidDeviceEntry Large{"/dev/hidraw2", 0x0F00, 0x3A73, "0003:0F00:3A73.0003"};
const HidDeviceEntry OtherVendor{"/dev/hidraw3", 0x0E00, 0x3AC4, "0003:0E00:3AC4.0004"};

}  // namespace

class TestHidAdapter : public QObject {
    Q_OBJECT

private slots:
    void findsOnlyKnownProducts();
    void sameHandleWhileAttached();
    void countsAdaptersNotCollections();
    void pluggedBackAtSamePathIsAnotherHandle();
    void reportsAreUnnumbered();
    void writeCountLeavesOutTheReportNumber_data();
    void writeCountLeavesOutTheReportNumber();
    void failedDeviceGivesZero();
    void lateReplyAnswersNoLaterReport();
    void everyStaleReplyIsDropped();
    void lostRepliesAreNotAwaitedUntilOneComes();
    void pulledOutDuringATransfer();
    void pulledOutBetweenTransfers();
};

void TestHidAdapter::findsOnlyKnownProducts() {
    FakeBus bus;
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    bus.attached = {Keyboard};
    QCOMPARE(adapter.OpenAdapter(), nullptr);
    QCOMPARE(adapter.CountAdapters(), 0u);

    bus.attached = {Keyboard, Large, Small, OtherVendor};
    QCOMPARE(adapter.CountAdapters(), 3u);
    AdapterHandle handle = adapter.OpenAdapter();
    QCOMPARE(adapter.GetAdapterProductId(handle), 0x3A73u);

    HidAdapter filtered(std::make_unique<FakeBackend>(bus), 0x0E00);
    QCOMPARE(filtered.CountAdapters(), 1u);
    QCOMPARE(filtered.GetAdapterProductId(filtered.OpenAdapter()), 0x3AC4u);
}

void TestHidAdapter::sameHandleWhileAttached() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    AdapterHandle first = adapter.OpenAdapter();
    QVERIFY(first);
    bus.attached = {Large, Small};  // another adapter enumerated first does not matter
    QCOMPARE(adapter.OpenAdapter(), first);
    QCOMPARE(bus.openCount[Small.path], 1);

    bus.attached = {Large};
    AdapterHandle second = adapter.OpenAdapter();
    QVERIFY(second && second != first);
    bus.attached = {};
    QCOMPARE(adapter.OpenAdapter(), nullptr);

    // Plugged in again at the same path after a close: a new handle.
    bus.attached = {Small};
    adapter.CloseAdapter(first);
    adapter.CloseAdapter(nullptr);
    AdapterHandle third = adapter.OpenAdapter();
    QVERIFY(third && third != first && third != second);
}

void TestHidAdapter::countsAdaptersNotCollections() {
    FakeBus bus;
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    // hidraw lists a device once per top-level collection, each time with its one path.
    bus.attached = {Small, Small, Large, Large, Large};
    QCOMPARE(adapter.CountAdapters(), 2u);

    bus.attached = {Small, Small};
    QCOMPARE(adapter.CountAdapters(), 1u);
    bus.answers = {{}, Padded({0x03, 0x02}, 8)};  // a device answers at address 1
    const ConnectResult result = ConnectGateway(adapter);
    QCOMPARE(result.outcome, ConnectOutcome::Connected);
    QCOMPARE(result.gateway, std::optional(I2cAddress(0x01)));
}

void TestHidAdapter::pluggedBackAtSamePathIsAnotherHandle() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    AdapterHandle first = adapter.OpenAdapter();
    QVERIFY(first);

    // Pulled and plugged back at the same node before anyone asked.
    HidDeviceEntry again = Small;
    again.attachment = "0003:0F00:3A70.0005";
    bus.attached = {again};
    AdapterHandle second = adapter.OpenAdapter();
    QVERIFY(second && second != first);
    QCOMPARE(adapter.OpenAdapter(), second);

    std::uint8_t report[8] = {};
    QCOMPARE(adapter.WriteAdapterReport(first, 1, report, 8), 0u);
    QCOMPARE(adapter.WriteAdapterReport(second, 1, report, 8), 8u);
}

void TestHidAdapter::reportsAreUnnumbered() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    AdapterHandle handle = adapter.OpenAdapter();
    adapter.SetAdapterReadTimeout(handle, 1000);

    EnableI2C(adapter, handle);
    bus.answers = {{}, Padded({0x03, 0x02}, 8)};  // none to the enable report
    QVERIFY(Probe(adapter, handle, I2cAddress(0x10)) == ProbeResult::Answered);
    QCOMPARE(bus.written, (std::vector<Bytes>{Padded({0x00, 0x01, 0x01}, 9),
                                              Padded({0x00, 0x03, 0x02, 0x21}, 9)}));
    QCOMPARE(bus.lastTimeout, 1000);

    std::uint8_t report[8] = {};
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, report, 8), 8u);  // the report's own length
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, report, 0), 0u);
    QCOMPARE(adapter.WriteAdapterReport(handle, 2, report, 8), 0u);
    QCOMPARE(bus.written.size(), 3u);
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, report, 8), 0u);  // timeout
}

void TestHidAdapter::writeCountLeavesOutTheReportNumber_data() {
    QTest::addColumn<int>("hidWrite");  // bytes hidapi says it wrote, the report number among them
    QTest::addColumn<uint>("counted");  // what the caller of an 8-byte report is told
    QTest::newRow("whole report") << 9 << 8u;
    QTest::newRow("sent short") << 5 << 4u;
    QTest::newRow("the number alone") << 1 << 0u;
    QTest::newRow("nothing") << 0 << 0u;
    QTest::newRow("failure") << -1 << 0u;
}

void TestHidAdapter::writeCountLeavesOutTheReportNumber() {
    QFETCH(int, hidWrite);
    QFETCH(uint, counted);
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    const AdapterHandle handle = adapter.OpenAdapter();
    bus.writeAnswer = hidWrite;
    const std::uint8_t report[8] = {0x03, 0x02, 0x21};
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, report, 8), counted);
}

void TestHidAdapter::failedDeviceGivesZero() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    AdapterHandle handle = adapter.OpenAdapter();
    bus.attached = {};
    std::uint8_t report[8] = {0x03, 0x02, 0x21};
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, report, 8), 0u);
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, report, 8), 0u);
    QVERIFY(Probe(adapter, handle, I2cAddress(0x10)) != ProbeResult::Answered);

    adapter.CloseAdapter(handle);
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, report, 8), 0u);
    QCOMPARE(adapter.GetAdapterProductId(handle), 0u);
    QCOMPARE(adapter.GetAdapterProductId(nullptr), 0u);
    adapter.SetAdapterReadTimeout(nullptr, 1000);
}

// A reply that comes after its read timed out must not pass for the next report's: a scan
// would name the address after the one that answered, and a write would go there.
void TestHidAdapter::lateReplyAnswersNoLaterReport() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    const Bytes notAnswered = Padded({0x03, 0x00}, 8);
    // The enable report, then the probes of addresses 1 to 16: the one at 15 is answered late,
    // the gateway at 16 answers.
    bus.answers = {{}};
    for (int address = 1; address <= 0x10; ++address) {
        bus.answers.push_back(address == 0x10 ? Padded({0x03, 0x02}, 8) : notAnswered);
    }
    bus.lateAnswer = 15;
    const ConnectResult result = ConnectGateway(adapter);
    QCOMPARE(result.outcome, ConnectOutcome::Connected);
    QCOMPARE(result.gateway, std::optional(I2cAddress(0x10)));
    QVERIFY(bus.queued.empty() && !bus.late);
}

void TestHidAdapter::everyStaleReplyIsDropped() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    const AdapterHandle handle = adapter.OpenAdapter();
    bus.queued = {Padded({0x03, 0x00}, 8), Padded({0x03, 0x00}, 8)};
    const Bytes answer = Padded({0x03, 0x02}, 8);
    bus.answers = {answer};
    std::uint8_t report[8] = {0x03, 0x02, 0x21};
    QCOMPARE(adapter.WriteAdapterReport(handle, 1, report, 8), 8u);
    std::uint8_t reply[8] = {};
    QCOMPARE(adapter.ReadAdapterReport(handle, 1, reply, 8), 8u);
    QCOMPARE(Bytes(reply, reply + 8), answer);
}

// Waiting for a reply that timed out pays once a reply is merely late. When the wait finds none,
// replies are being lost: waiting before every later report would make a scan take minutes.
void TestHidAdapter::lostRepliesAreNotAwaitedUntilOneComes() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    const AdapterHandle handle = adapter.OpenAdapter();
    adapter.SetAdapterReadTimeout(handle, 50);
    const Bytes answered = Padded({0x03, 0x02}, 8);
    // Reports 0 and 1 are never answered, 2 is, 3 is answered late, 4 is.
    bus.answers = {{}, {}, answered, answered, answered};
    bus.lateAnswer = 3;
    std::uint8_t report[8] = {0x03, 0x02, 0x21};
    std::uint8_t reply[8] = {};
    QList<int> waitsPerWrite;
    QList<std::uint32_t> read;
    for (int i = 0; i < 5; ++i) {
        const int before = bus.waits;
        adapter.WriteAdapterReport(handle, 1, report, 8);
        waitsPerWrite << bus.waits - before;
        read << adapter.ReadAdapterReport(handle, 1, reply, 8);
    }
    // Before 1: waits for the reply owed to 0 and finds none. Before 2: does not wait again.
    // Before 3: a reply came, so it waits again. Before 4: waits and drops the late reply to 3.
    QCOMPARE(waitsPerWrite, (QList<int>{0, 1, 0, 0, 1}));
    QCOMPARE(read, (QList<std::uint32_t>{0, 0, 8, 0, 8}));
    QVERIFY(bus.queued.empty() && !bus.late);
}

void TestHidAdapter::pulledOutDuringATransfer() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    const ConnectResult connected = ConnectGateway(adapter);
    QVERIFY(!adapter.AdapterGone(connected.handle));
    QVERIFY(!adapter.AdapterGone(nullptr));

    bus.attached = {};
    QCOMPARE(WriteRegisterBlock(adapter, connected.handle, I2cAddress(0x10), {1, 2, 3, 4}),
             WriteOutcome::AdapterLost);
    QVERIFY(adapter.AdapterGone(connected.handle));
    // Plugged back at the same path, it is another attachment: the old handle stays gone.
    bus.attached = {Small};
    QVERIFY(adapter.AdapterGone(connected.handle));
    AdapterHandle again = adapter.OpenAdapter();
    QVERIFY(again && again != connected.handle && !adapter.AdapterGone(again));
    adapter.CloseAdapter(again);
    QVERIFY(!adapter.AdapterGone(again));
}

// The device watch asks after an unplug with no transfer in between.
void TestHidAdapter::pulledOutBetweenTransfers() {
    FakeBus bus;
    bus.attached = {Small};
    HidAdapter adapter(std::make_unique<FakeBackend>(bus));
    const AdapterHandle handle = adapter.OpenAdapter();
    QVERIFY(!adapter.AdapterGone(handle));
    bus.attached = {};
    QVERIFY(adapter.AdapterGone(handle));
}

QTEST_APPLESS_MAIN(TestHidAdapter)
#include "test_hid_adapter.moc"

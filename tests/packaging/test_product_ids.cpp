#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <set>

#include "link/driver.h"
#include "link/hid_adapter.h"
#include "tmv14/adapter_vendor.h"

using namespace tmv14;

namespace {

using Ids = std::set<unsigned>;

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

Ids HexMatches(const QString& text, const QString& pattern) {
    Ids ids;
    for (const auto& match : QRegularExpression(pattern).globalMatch(text))
        ids.insert(match.captured(1).toUInt(nullptr, 16));
    return ids;
}

QString Show(const Ids& ids) {
    QStringList shown;
    for (unsigned id : ids)
        shown << QString::number(id, 16);
    return shown.join(' ');
}

// One HID device with the given ids; the driver lists it or not.
class OneDevice final : public HidBackend {
public:
    std::vector<HidDeviceEntry> Enumerate() override { return {device}; }
    std::unique_ptr<HidConnection> Open(const std::string&) override { return nullptr; }
    HidDeviceEntry device{"/dev/hidraw7", 0, 0};
};

bool DriverAccepts(std::uint16_t vendorId, std::uint16_t productId) {
    auto backend = std::make_unique<OneDevice>();
    backend->device.vendorId = vendorId;
    backend->device.productId = productId;
    // The vendor both programs ask for.
    Driver driver = MakeUsbDriver(ConfiguredAdapterVendorId, nullptr, std::move(backend));
    return driver.adapter().CountAdapters() == 1;
}

}  // namespace

// The udev rule, the driver and the README must name the same adapters, or a user either
// gets no access to an adapter the program drives or is told of one it ignores.
class TestProductIds : public QObject {
    Q_OBJECT

private slots:
    void ruleDriverAndReadmeAgree();
    void ruleMatchesTheConfiguredVendor();
};

void TestProductIds::ruleDriverAndReadmeAgree() {
    const QString rule = ReadText(TMV14_UDEV_RULE);
    const Ids ruleIds = HexMatches(rule, R"re(ATTRS\{idProduct\}=="([0-9a-f]{4})")re");
    QCOMPARE(ruleIds.size(), 4u);

    const std::uint16_t vendor = ConfiguredAdapterVendorId.value_or(0x1234);
    // Every id would take a driver each, for seconds: the rule's ids, their neighbours and the
    // ids one bit away, the ends, and a spread that varies both bytes catch a wrong list or mask.
    Ids sample{0, 0xFFFF};
    for (unsigned id : ruleIds) {
        sample.insert({id - 1, id, id + 1});
        for (int bit = 0; bit < 16; ++bit)
            sample.insert(id ^ (1u << bit));
    }
    for (unsigned id = 0; id <= 0xFFFF; id += 257)
        sample.insert(id);
    Ids driverIds;
    for (unsigned id : sample) {
        if (DriverAccepts(vendor, static_cast<std::uint16_t>(id)))
            driverIds.insert(id);
    }
    QVERIFY2(driverIds == ruleIds, qPrintable(Show(driverIds) + " / " + Show(ruleIds)));

    const QString readme = ReadText(TMV14_README);
    const Ids readmeIds = HexMatches(readme, R"(\b0x(3[0-9A-Fa-f]{3})\b)");
    QVERIFY2(readmeIds == ruleIds, qPrintable(Show(readmeIds) + " / " + Show(ruleIds)));
    QVERIFY(readme.contains("TMV14_ADAPTER_VENDOR_ID"));
}

void TestProductIds::ruleMatchesTheConfiguredVendor() {
    const QString rule = ReadText(TMV14_UDEV_RULE);
    const QStringList lines = rule.split('\n').filter(QRegularExpression("^[^#].*uaccess"));
    QCOMPARE(lines.size(), 4);
    for (const QString& line : lines) {
        QVERIFY2(line.startsWith(R"(SUBSYSTEM=="hidraw", SUBSYSTEMS=="usb", )"), qPrintable(line));
        const Ids vendors = HexMatches(line, R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})")re");
        if (ConfiguredAdapterVendorId) {
            QCOMPARE(vendors, Ids{*ConfiguredAdapterVendorId});
        } else {
            QVERIFY2(vendors.empty(), qPrintable(line));
        }
    }
    if (ConfiguredAdapterVendorId) {
        QVERIFY(!DriverAccepts(*ConfiguredAdapterVendorId ^ 1, 0x3A70));
    } else {
        QVERIFY(rule.contains("TMV14_ADAPTER_VENDOR_ID"));
    }
}

QTEST_APPLESS_MAIN(TestProductIds)
#include "test_product_ids.moc"

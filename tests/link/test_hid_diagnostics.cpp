#include <QtTest>
#include <iostream>
#include <sstream>

#include "link/hid_adapter.h"

using namespace tmv14;

namespace {

// Lists the given devices and refuses to open any of them, for `reason`: as a node owned by
// root does, or one that vanished after it was listed.
class LockedDevices final : public HidBackend {
public:
    explicit LockedDevices(std::vector<HidDeviceEntry> devices,
                           std::string reason = "Permission denied")
        : devices_(std::move(devices)), reason_(std::move(reason)) {}
    std::vector<HidDeviceEntry> Enumerate() override { return devices_; }
    std::unique_ptr<HidConnection> Open(const std::string&) override { return nullptr; }
    std::string LastOpenError() const override { return reason_; }

private:
    std::vector<HidDeviceEntry> devices_;
    std::string reason_;
};

// Catches what the driver writes to std::cerr while it lives.
class CaptureStderr {
public:
    CaptureStderr() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CaptureStderr() { std::cerr.rdbuf(old_); }
    QString Text() const { return QString::fromStdString(text_.str()); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

}  // namespace

class TestHidDiagnostics : public QObject {
    Q_OBJECT

private slots:
    void openFailureNamesNodeReasonAndRule_data();
    void openFailureNamesNodeReasonAndRule();
    void silentWithoutAKnownAdapter();
};

void TestHidDiagnostics::openFailureNamesNodeReasonAndRule_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("rule");  // the udev rule is named as the remedy
    QTest::newRow("no permission") << "Permission denied" << true;
    // Pulled out between the listing and the open: no rule would help.
    QTest::newRow("node gone") << "No such file or directory" << false;
}

void TestHidDiagnostics::openFailureNamesNodeReasonAndRule() {
    QFETCH(QString, reason);
    QFETCH(bool, rule);
    HidAdapter adapter(std::make_unique<LockedDevices>(
        std::vector<HidDeviceEntry>{{"/dev/hidraw0", 0x1234, 0x0001},
                                    {"/dev/hidraw4", 0x0F00, 0x3A73}},
        reason.toStdString()));
    CaptureStderr captured;
    QCOMPARE(adapter.OpenAdapter(), nullptr);
    const QString text = captured.Text();
    QCOMPARE(text.count('\n'), rule ? 2 : 1);  // once per open, one message
    QVERIFY2(text.startsWith("Cannot open the USB-to-I2C adapter /dev/hidraw4 (product 3A73): " +
                             reason + ".\n"),
             qPrintable(text));
    QCOMPARE(text.contains("udev rule 70-tmv14-configurator.rules"), rule);
}

void TestHidDiagnostics::silentWithoutAKnownAdapter() {
    HidAdapter adapter(std::make_unique<LockedDevices>(
        std::vector<HidDeviceEntry>{{"/dev/hidraw0", 0x1234, 0x0001}}));
    CaptureStderr captured;
    QCOMPARE(adapter.OpenAdapter(), nullptr);
    QCOMPARE(adapter.CountAdapters(), 0u);
    QCOMPARE(captured.Text(), QString());
}

QTEST_APPLESS_MAIN(TestHidDiagnostics)
#include "test_hid_diagnostics.moc"

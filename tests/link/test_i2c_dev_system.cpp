/*
 * Checks how a node opened through MakeLinuxI2cDevSystem turns its calls into ioctl requests and
 * their results into errno values. The first test passes in a function that takes the place of
 * ioctl and logs every request with its argument, so request numbers and their order can be
 * compared without a bus. The second uses the real system calls on nodes that exist but are no I2C
 * bus, and follows the refusal up through OpenI2cBus and ConnectGateway.
 */
#include <QtTest>

#include <cerrno>

#include "link/connect.h"
#include "link/i2c_bus_open.h"
#include "link/i2c_dev_system.h"
#include "link/i2c_dev_transport.h"

using namespace tmv14;

namespace {

enum class NodeCall { Transfer, Smbus, Functionality, SetTimeout };

}  // namespace

// Qt needs this declaration to store the enum in a table row and fetch it again. It has to stand
// at global scope, after the enum is defined.
Q_DECLARE_METATYPE(NodeCall)

class TestI2cDevSystem : public QObject {
    Q_OBJECT

private slots:
    void ioctlsOfEachNodeCall_data();
    void ioctlsOfEachNodeCall();
    void linuxCallsOnNodesThatAreNoBus();
};

void TestI2cDevSystem::ioctlsOfEachNodeCall_data() {
    QTest::addColumn<NodeCall>("call");
    QTest::addColumn<QList<qulonglong>>("requests");
    QTest::addColumn<qulonglong>("firstArgument");  // 0: a pointer, not compared

    QTest::newRow("I2C transfer") << NodeCall::Transfer << QList<qulonglong>{I2C_RDWR} << 0ull;
    // The address is set so that the kernel refuses a device one of its drivers has claimed.
    QTest::newRow("SMBus transfer")
        << NodeCall::Smbus << QList<qulonglong>{I2C_SLAVE, I2C_SMBUS} << 0x10ull;
    QTest::newRow("functionality")
        << NodeCall::Functionality << QList<qulonglong>{I2C_FUNCS} << 0ull;
    QTest::newRow("time-out") << NodeCall::SetTimeout << QList<qulonglong>{I2C_TIMEOUT} << 7ull;
}

void TestI2cDevSystem::ioctlsOfEachNodeCall() {
    QFETCH(NodeCall, call);
    QFETCH(QList<qulonglong>, requests);
    QFETCH(qulonglong, firstArgument);

    QList<qulonglong> made;
    QList<qulonglong> arguments;
    const auto system =
        MakeLinuxI2cDevSystem([&](int, unsigned long request, unsigned long argument) {
            made << request;
            arguments << argument;
            // Transfer turns this count into its result: one message sent and 1 returned gives 0,
            // no error. The other requests report success as 0.
            return request == I2C_RDWR ? 1 : 0;  // I2C_RDWR counts the messages carried
        });
    int error = 0;
    // The path has to exist for the open to succeed, but no request reaches the device, as the
    // function above takes them.
    const auto node = system->Open("/dev/null", error);
    QVERIFY(node);
    std::uint8_t data[2] = {};
    i2c_msg message{0x10, I2C_M_RD, 2, data};
    i2c_smbus_data byte{};
    switch (call) {
        case NodeCall::Transfer:
            QCOMPARE(node->Transfer({&message, 1}), 0);
            break;
        case NodeCall::Smbus:
            QCOMPARE(node->Smbus(0x10, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &byte), 0);
            break;
        case NodeCall::Functionality:
            // The function above leaves the mask unwritten, so the check is that there is an
            // answer, not what it holds.
            QVERIFY(node->Functionality());
            break;
        case NodeCall::SetTimeout:
            QCOMPARE(node->SetTimeout(7), 0);
            break;
    }
    QCOMPARE(made, requests);
    // The SMBus row makes two requests: the first carries address 0x10 as a plain number, the
    // second a pointer that differs from run to run. Hence the front entry alone is compared.
    if (firstArgument != 0) {
        QCOMPARE(arguments.front(), firstArgument);
    }
}

// This machine has no I2C bus: the real system calls meet a character device that is not one,
// and a regular file.
void TestI2cDevSystem::linuxCallsOnNodesThatAreNoBus() {
    const auto system = MakeLinuxI2cDevSystem();
    int error = 0;
    auto node = system->Open("/dev/null", error);
    QVERIFY(node);
    std::uint8_t data[4] = {};
    i2c_msg message{0x10, I2C_M_RD, 4, data};
    // ENOTTY is the kernel's answer to a request the device does not implement, and the node hands
    // it back as its result.
    QCOMPARE(node->Transfer({&message, 1}), ENOTTY);
    QCOMPARE(node->SetTimeout(100), ENOTTY);
    QCOMPARE(node->Smbus(0x10, I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, nullptr), ENOTTY);
    QCOMPARE(node->Functionality(), std::nullopt);

    // The three opens below share this string, so each check of the text has to come before the
    // next open.
    std::string problem;
    QVERIFY(!OpenI2cBus(*system, "/dev/null", problem).node);
    QCOMPARE(QString::fromStdString(problem), QStringLiteral("/dev/null: not an I2C bus node"));
    QTemporaryFile file;
    QVERIFY(file.open());
    QVERIFY(!OpenI2cBus(*system, file.fileName().toStdString(), problem).node);
    QCOMPARE(QString::fromStdString(problem), file.fileName() + ": not an I2C bus node");
    QVERIFY(!OpenI2cBus(*system, "/dev/i2c-does-not-exist", problem).node);
    QVERIFY(problem.find("no such I2C bus node") != std::string::npos);
    QCOMPARE(QString::fromStdString(system->GroupName(0)), QString("root"));

    // A character device that does not answer I2C_FUNCS is no bus to scan.
    const auto adapter = MakeI2cDevAdapter(MakeLinuxI2cDevSystem(), "/dev/null");
    // NoGateway would be the wrong outcome here: it stands for a bus that was scanned without an
    // answer.
    QCOMPARE(ConnectGateway(*adapter).outcome, ConnectOutcome::NoAdapter);
}

QTEST_APPLESS_MAIN(TestI2cDevSystem)
#include "test_i2c_dev_system.moc"

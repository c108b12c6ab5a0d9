/*
 * Drives ConnectGateway over a simulated I2C system in which the node is unusable, and checks the
 * one line of advice the user then gets. Each row of openProblems spoils one property of an
 * otherwise usable node, so the expected message can be traced to a single cause. The connect must
 * stop at the open, before any traffic on the bus. listBuses works without the simulation: it
 * builds a directory tree like the kernel's class directory and checks which entries count as
 * buses, in what order and under which names.
 */
#include <QtTest>

#include <cerrno>
#include <fstream>

#include "link/connect.h"
#include "link/i2c_bus_open.h"
#include "sim_i2c_dev.h"

using namespace tmv14;

Q_DECLARE_METATYPE(tmv14::ConnectOutcome)

namespace {

// All bits set marks a node that does not answer the functions query. A plain integer fits the
// test column, and no row asks for this value as a real set of functions. openProblems turns it
// into an empty optional.
constexpr qulonglong AnswersNoFunctions = ~qulonglong{0};

}  // namespace

class TestI2cBusOpen : public QObject {
    Q_OBJECT

private slots:
    void openProblems_data();
    void openProblems();
    void listBuses();
};

void TestI2cBusOpen::openProblems_data() {
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("characterDevice");
    QTest::addColumn<int>("openError");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<qulonglong>("functions");  // AnswersNoFunctions: I2C_FUNCS fails
    QTest::addColumn<QString>("problem");

    const QString node = SimI2cDevSystem::NodePath;
    const qulonglong plain = I2C_FUNC_I2C;
    QTest::newRow("no node") << false << true << 0 << "i2c" << plain
                             << node + ": no such I2C bus node (is the i2c-dev module loaded?)";
    QTest::newRow("not a device") << true << false << 0 << "i2c" << plain
                                  << node + ": not an I2C bus node";
    QTest::newRow("permission")
        << true << true << EACCES << "i2c" << plain
        << node +
               ": permission denied; it belongs to the group 'i2c': join it "
               "(sudo usermod -aG i2c $USER) and log in again";
    // EPERM must lead to the same advice as EACCES in the row above.
    QTest::newRow("permission, as a security module refuses it")
        << true << true << EPERM << "i2c" << plain
        << node +
               ": permission denied; it belongs to the group 'i2c': join it "
               "(sudo usermod -aG i2c $USER) and log in again";
    // With no group name to put into the command, the advice to join a group is left out.
    QTest::newRow("permission, group without a name")
        << true << true << EACCES << "" << plain << node + ": permission denied";
    QTest::newRow("busy") << true << true << EBUSY << "i2c" << plain
                          << node + ": Device or resource busy";
    QTest::newRow("a device that is no bus")
        << true << true << 0 << "i2c" << AnswersNoFunctions << node + ": not an I2C bus node";
    const QString lacking = node +
                            ": this bus offers neither plain I2C transfers nor the SMBus transfers "
                            "the gateway needs (send and receive byte, I2C block write and read)";
    QTest::newRow("SMBus quick and byte data only")
        << true << true << 0 << "i2c" << qulonglong{I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE_DATA}
        << lacking;
    // One needed bit is cleared from the full set: a bus that has nearly everything is refused
    // like one that has little.
    QTest::newRow("SMBus without I2C block read")
        << true << true << 0 << "i2c"
        << qulonglong{SmbusFunctionsNeeded & ~I2C_FUNC_SMBUS_READ_I2C_BLOCK} << lacking;
}

void TestI2cBusOpen::openProblems() {
    QFETCH(bool, present);
    QFETCH(bool, characterDevice);
    QFETCH(int, openError);
    QFETCH(QString, groupName);
    QFETCH(qulonglong, functions);
    QFETCH(QString, problem);

    DriverOnSimBus bus;
    // The sentinel is compared before the conversion to unsigned long. The second branch names its
    // optional type so that both branches have a common type.
    bus.system->functions =
        functions == AnswersNoFunctions ? std::nullopt : std::optional<unsigned long>(functions);
    bus.system->present = present;
    bus.system->characterDevice = characterDevice;
    bus.system->openError = openError;
    bus.system->groupName = groupName.toStdString();
    // The node's state was set after the driver was built, so the driver has to look at it during
    // this call and not at construction.
    const auto connected = ConnectGateway(*bus.adapter);
    QCOMPARE(connected.outcome, ConnectOutcome::NoAdapter);
    QVERIFY(!connected.handle);
    // Comparing the whole list also fails when the same problem is reported twice.
    QCOMPARE(Lines(bus.problems), QStringList{problem});
    QVERIFY(bus.system->ioctls.empty());
}

void TestI2cBusOpen::listBuses() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const std::filesystem::path classDirectory = root.path().toStdString();
    // The entries are created out of order on purpose. The last five lack the prefix or a purely
    // numeric ending: "i2c-" has no digit and "i2c-3x" has a trailing letter.
    for (const auto& [entry, name] :
         std::vector<std::pair<std::string, std::string>>{{"i2c-10", "USB bridge\n"},
                                                          {"i2c-2", "SoC I2C adapter"},
                                                          {"i2c-1", ""},
                                                          {"i2c-x", "not a bus"},
                                                          {"power", "not a bus"},
                                                          {"i2c-", "not a bus"},
                                                          {"i2c-3x", "not a bus"},
                                                          {"ic", "not a bus"}}) {
        std::filesystem::create_directory(classDirectory / entry);
        // i2c-1 gets no name file at all, yet it must still be listed, with an empty name.
        if (!name.empty()) {
            std::ofstream(classDirectory / entry / "name") << name;
        }
    }
    const auto buses = ListI2cBuses(classDirectory);
    QCOMPARE(buses.size(), std::size_t{3});
    QCOMPARE(QString::fromStdString(buses[0].node), QStringLiteral("/dev/i2c-1"));
    QCOMPARE(QString::fromStdString(buses[0].name), QStringLiteral(""));
    QCOMPARE(QString::fromStdString(buses[1].node), QStringLiteral("/dev/i2c-2"));
    QCOMPARE(QString::fromStdString(buses[1].name), QStringLiteral("SoC I2C adapter"));
    // Buses are ordered by number: sorted as text, i2c-10 would come before i2c-2. The line break
    // at the end of its name file is cut off.
    QCOMPARE(QString::fromStdString(buses[2].node), QStringLiteral("/dev/i2c-10"));
    QCOMPARE(QString::fromStdString(buses[2].name), QStringLiteral("USB bridge"));
    // A class directory that does not exist yields an empty list, not an exception.
    QVERIFY(ListI2cBuses(classDirectory / "missing").empty());
}

// Runs the tests without an application object. The include below brings in the meta-object code
// that a Q_OBJECT class defined in a .cpp file needs to link.
QTEST_APPLESS_MAIN(TestI2cBusOpen)
#include "test_i2c_bus_open.moc"

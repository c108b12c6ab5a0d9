/*
 * Drives the main dialog against a simulated I2C bus and checks what the user sees, what the
 * dialog's state becomes and which bytes reach the bus. A BusDialog owns the adapter, the
 * device-change source and the dialog, and keeps a pointer to the simulation so that a test can
 * pull the node, inject faults or read the recorded ioctls. Tests click real buttons, then compare
 * the recorded message boxes with the register traffic. Each test creates its Boxes before its
 * BusDialog, so the recorder outlives the dialog that reports to it.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "link/connection_options.h"
#include "link/i2c_bus_open.h"
#include "link/i2c_dev_transport.h"
#include "link/sim_i2c_dev.h"
#include "ui/device_change.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/message_boxes.h"

using namespace tmv14;

namespace {

// The main dialog over the I2C bus driver, the bus simulated behind the i2c-dev calls.
struct BusDialog {
    // The simulation moves into the adapter, so its raw pointer is taken first and is valid only
    // as long as the adapter lives. The problem callback captures this, so a BusDialog must stay
    // where it was built.
    explicit BusDialog(const std::vector<int>& devices = {0x10}) {
        auto owned = std::make_unique<SimI2cDevSystem>(devices);
        system = owned.get();
        adapter = MakeI2cDevAdapter(
            std::move(owned), SimI2cDevSystem::NodePath,
            [this](const std::string& problem) { problems << QString::fromStdString(problem); });
        dialog = std::make_unique<VER36UvadariradAza>(*adapter, deviceChanges);
        dialog->show();
        // A failed QVERIFY returns from this constructor only; the test that built the object goes
        // on.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    // Clicks the centre of the button through real mouse events. The id must name a button, as the
    // cast result is used unchecked.
    void Click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Compares pixels as images, since QPixmap has no equality operator.
    bool Shows(int staticId, const QPixmap& icon) const {
        return qobject_cast<QLabel*>(dialog->GetDlgItem(staticId))->pixmap().toImage() ==
               icon.toImage();
    }

    // Members are destroyed in reverse order: the dialog goes before the device-change source and
    // the adapter it refers to, and the adapter before the list its callback appends to.
    SimI2cDevSystem* system;
    QStringList problems;
    std::unique_ptr<Adapter> adapter;
    DeviceChangeSource deviceChanges;
    std::unique_ptr<VER36UvadariradAza> dialog;
};

}  // namespace

class TestI2cBusDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function and each data row, so no test depends on the
    // machine's locale.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void connectAndWrite();
    void missingBusNode();
    void busLostWhileConnected();
    void sharedBusAsksBeforeTheFirstWrite_data();
    void sharedBusAsksBeforeTheFirstWrite();
    void anotherDeviceFoundIsAskedForAgain();
};

void TestI2cBusDialog::connectAndWrite() {
    Boxes boxes;
    BusDialog f;
    f.Click(IDC_CONNECT);
    QCOMPARE(f.dialog->m_gatewayAddr, std::optional(I2cAddress(0x10)));
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconOk));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconOk));
    QVERIFY(boxes.shown.empty());

    // Forget the traffic of Connect, so that front() below is the first transfer of Write.
    f.system->ioctls.clear();
    f.Click(IDC_WRITE);
    QCOMPARE(boxes.Texts(), QStringList{"Settings transferred successfully."});
    // The message goes to address 10 and starts at register 08 with data 00 FF 00 00. Register 8
    // thus gets 00 and register 9 gets FF, which the next check reads back from the device.
    QCOMPARE(QString::fromStdString(f.system->ioctls.front()), QString("10 W 08 00 FF 00 00"));
    QCOMPARE(f.system->bus.Device(0x10)->registers[9], std::uint8_t{0xFF});
}

void TestI2cBusDialog::missingBusNode() {
    Boxes boxes;
    BusDialog f;
    // The node goes after the dialog is built, so it is Connect that meets the failure. The user
    // gets one general message, while the detailed reason arrives through the problem callback.
    f.system->RemoveNode();
    f.Click(IDC_CONNECT);
    QCOMPARE(boxes.Texts(), QStringList{"No or invalid USB-Dongle found."});
    QCOMPARE(f.problems.size(), 1);
    QVERIFY(f.problems[0].contains("no such I2C bus node"));
    QVERIFY(!f.dialog->m_hAdapter);
}

void TestI2cBusDialog::busLostWhileConnected() {
    Boxes boxes;
    boxes.answer = MessageBox::Answer::Failed;  // so the warning does not end this process
    BusDialog f;
    f.Click(IDC_CONNECT);
    QVERIFY(f.dialog->m_hAdapter);

    emit f.deviceChanges.deviceChanged();  // some other device: the bus stays
    QVERIFY(f.dialog->m_hAdapter);
    QVERIFY(boxes.shown.empty());

    // The same signal now finds the node gone. The results are checked straight after the emit, so
    // the dialog has to react within it.
    f.system->RemoveNode();
    emit f.deviceChanges.deviceChanged();
    QCOMPARE(boxes.shown.size(), 1u);
    QCOMPARE(boxes.shown[0].title, QString("Connection lost"));
    QVERIFY(!f.dialog->m_hAdapter);
}

void TestI2cBusDialog::sharedBusAsksBeforeTheFirstWrite_data() {
    QTest::addColumn<QStringList>("words");  // the command line's --bus and --address
    QTest::addColumn<int>("answer");         // MessageBox::Answer to the question
    QTest::addColumn<QStringList>("texts");  // every box: Connect, then two Writes
    QTest::addColumn<int>("writes");         // register writes that reached the gateway
    const QString found = "Found a device at 0x10 on /dev/i2c-7; it is taken for the DALI-Gateway.";
    const QString question = "Write the settings to the device at 0x10 on /dev/i2c-7?";
    const QString verified = "Settings transferred successfully.";
    QTest::newRow("yes: asked once, both written")
        << QStringList{"--bus=/dev/i2c-7"} << int(MessageBox::Answer::Yes)
        << QStringList{found, question, verified, verified} << 2;
    // A refusal is not remembered: the second Write asks again, giving two questions and no
    // success box.
    QTest::newRow("no: asked each time, nothing written")
        << QStringList{"--bus=/dev/i2c-7"} << int(MessageBox::Answer::No)
        << QStringList{found, question, question} << 0;
    QTest::newRow("the box could not be shown: nothing written")
        << QStringList{"--bus=/dev/i2c-7"} << int(MessageBox::Answer::Failed)
        << QStringList{found, question, question} << 0;
    // The answer is No on purpose: if a question were asked after all, it would stop the writes
    // and the expected count of 2 would fail.
    QTest::newRow("named address: nothing asked, nothing said")
        << QStringList{"--bus=/dev/i2c-7", "--address=0x10"} << int(MessageBox::Answer::No)
        << QStringList{verified, verified} << 2;
}

// A memory module may answer first on a shared bus: Connect names the device it found, and
// nothing is written to it before the user agrees.
void TestI2cBusDialog::sharedBusAsksBeforeTheFirstWrite() {
    QFETCH(QStringList, words);
    QFETCH(int, answer);
    QFETCH(QStringList, texts);
    QFETCH(int, writes);
    ConnectionWords typed;
    // Takes what follows the first equals sign: "--bus=/dev/i2c-7" gives "/dev/i2c-7".
    typed.kinds["--bus"] = words[0].section('=', 1).toStdString();
    if (words.size() > 1) {
        typed.address = words[1].section('=', 1).toStdString();
    }
    std::string error;
    const auto connection = ChooseConnection(typed, error);
    QVERIFY2(connection, error.c_str());
    Boxes boxes;
    // Questions get the row's answer and other boxes get Ok, so a No cannot be mistaken for a
    // reply to a plain notice. Each box is still recorded in order.
    MessageBox::SetHandler([&](const MessageBox::Box& box) {
        boxes.shown.push_back(box);
        return box.icon == MessageBox::Icon::Question ? MessageBox::Answer(answer)
                                                      : MessageBox::Answer::Ok;
    });
    BusDialog f({0x10, 0x50});
    f.dialog->SetConnection(*connection);
    f.Click(IDC_CONNECT);
    QCOMPARE(f.dialog->m_gatewayAddr, std::optional(I2cAddress(0x10)));
    // Drop what Connect sent, so that only the two Writes are counted.
    f.system->ioctls.clear();
    f.Click(IDC_WRITE);
    f.Click(IDC_WRITE);
    QCOMPARE(boxes.Texts(), texts);
    const std::string registerWrite = "10 W 08 00 FF 00 00";
    // The expected count is cast because QCOMPARE wants both sides of the same type.
    QCOMPARE(std::count(f.system->ioctls.begin(), f.system->ioctls.end(), registerWrite),
             std::ptrdiff_t(writes));
    QCOMPARE(f.system->bus.Device(0x10)->registers[9], std::uint8_t(writes ? 0xFF : 0x00));
}

// A yes for one device is no yes for another that a later Connect finds in its place.
void TestI2cBusDialog::anotherDeviceFoundIsAskedForAgain() {
    ConnectionWords typed;
    typed.kinds["--bus"] = SimI2cDevSystem::NodePath;
    std::string error;
    const auto connection = ChooseConnection(typed, error);
    QVERIFY2(connection, error.c_str());
    Boxes boxes;
    boxes.answer = MessageBox::Answer::Yes;
    const auto questions = [&] {
        return std::count_if(boxes.shown.begin(), boxes.shown.end(), [](const auto& box) {
            return box.icon == MessageBox::Icon::Question;
        });
    };
    BusDialog f({0x10, 0x50});
    f.dialog->SetConnection(*connection);
    f.Click(IDC_CONNECT);
    f.Click(IDC_WRITE);
    QCOMPARE(questions(), 1);

    f.Click(IDC_DISCONNECT);
    // Messages to 0x10 now time out and others pass, so the next Connect finds 0x50 instead.
    f.system->fault = [](const i2c_msg& message) { return message.addr == 0x10 ? ETIMEDOUT : 0; };
    f.Click(IDC_CONNECT);
    QCOMPARE(f.dialog->m_gatewayAddr, std::optional(I2cAddress(0x50)));
    f.Click(IDC_WRITE);
    // The count rises from 1 to 2: the earlier yes was tied to 0x10 and does not cover 0x50.
    QCOMPARE(questions(), 2);
}

int main(int argc, char** argv) {
    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // before. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    TestI2cBusDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_i2c_bus_dialog.moc"

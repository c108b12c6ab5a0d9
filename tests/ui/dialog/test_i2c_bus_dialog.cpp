#include <QAbstractButton>
#include <QLabel>
#include <QtTest>
#include <memory>

#include "link/i2c_dev_adapter.h"
#include "link/sim_i2c_dev.h"
#include "ui/device_change.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/message_boxes.h"

using namespace tmv14;

namespace {

// The main dialog over the I2C bus driver, the bus simulated behind the i2c-dev calls.
struct BusDialog {
    BusDialog() {
        auto owned = std::make_unique<SimI2cDevSystem>();
        system = owned.get();
        adapter = std::make_unique<I2cDevAdapter>(
            std::move(owned), SimI2cDevSystem::NodePath,
            [this](const std::string& problem) { problems << QString::fromStdString(problem); });
        dialog = std::make_unique<VER36UvadariradAza>(*adapter, deviceChanges);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    void Click(int id) {
        auto* button = qobject_cast<QAbstractButton*>(dialog->GetDlgItem(id));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    bool Shows(int staticId, const QPixmap& icon) const {
        return qobject_cast<QLabel*>(dialog->GetDlgItem(staticId))->pixmap().toImage() ==
               icon.toImage();
    }

    SimI2cDevSystem* system;
    QStringList problems;
    std::unique_ptr<I2cDevAdapter> adapter;
    DeviceChangeSource deviceChanges;
    std::unique_ptr<VER36UvadariradAza> dialog;
};

}  // namespace

class TestI2cBusDialog : public QObject {
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void connectAndWrite();
    void missingBusNode();
    void busLostWhileConnected();
};

void TestI2cBusDialog::connectAndWrite() {
    Boxes boxes;
    BusDialog f;
    f.Click(IDC_CONNECT);
    QCOMPARE(f.dialog->m_gatewayAddr, std::uint8_t{0x20});
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconOk));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconOk));
    QVERIFY(boxes.shown.empty());

    f.system->ioctls.clear();
    f.Click(IDC_WRITE);
    QCOMPARE(boxes.Texts(), QStringList{"Settings transferred successfully."});
    QCOMPARE(QString::fromStdString(f.system->ioctls.front()), QString("10 W 08 00 FF 00 00"));
    QCOMPARE(f.system->bus.Device(0x10)->registers[9], std::uint8_t{0xFF});
}

void TestI2cBusDialog::missingBusNode() {
    Boxes boxes;
    BusDialog f;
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

    f.system->RemoveNode();
    emit f.deviceChanges.deviceChanged();
    QCOMPARE(boxes.shown.size(), 1u);
    QCOMPARE(boxes.shown[0].title, QString("Connection lost"));
    QVERIFY(!f.dialog->m_hAdapter);
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    TestI2cBusDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_i2c_bus_dialog.moc"

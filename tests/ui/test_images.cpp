/*
 * Loads the program's images by id and checks their size in device-independent units, so the same
 * expectations hold at each screen scale.
 */
#include "support/offscreen_test_main.h"
#include "ui/ids.h"
#include "ui/images.h"

using namespace tmv14;

class TestImages : public QObject {
    Q_OBJECT

private slots:
    void everyImageShown();
};

// Each image of the dialogs and every size of the application icon, at the screen's pixel ratio
// (this test also runs at scale 1.5 and 2).
void TestImages::everyImageShown() {
    const qreal ratio = qApp->devicePixelRatio();
    for (int id : {IDI_POWER_OFF, IDI_POWER_ON, IDI_STATE_FAIL, IDI_STATE_OK, IDI_STATE_WARN}) {
        const QPixmap icon = LoadImage(id);
        // At ratio 1.5 this takes an image of 48 x 48 pixels, since 48 / 1.5 = 32.
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(32, 32));
        QCOMPARE(icon.devicePixelRatio(), ratio);
    }
    for (const auto& [id, size] : {std::pair{IDB_ADAPTER_LOGO, QSizeF(254, 80)},
                                   std::pair{IDB_DEVICE_LOGO, QSizeF(260, 80)}}) {
        const QPixmap logo = LoadImage(id);
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.deviceIndependentSize(), size);
        QCOMPARE(logo.devicePixelRatio(), ratio);
        const QImage pixels = logo.toImage();
        QVERIFY2(pixels.pixelColor(0, 0) != pixels.pixelColor(pixels.rect().center()),
                 "a logo of one colour");
    }
    // This id belongs to a button, and an id without an image has to give a null pixmap.
    QVERIFY(LoadImage(IDC_CONNECT).isNull());
    const QIcon applicationIcon = LoadApplicationIcon();
    // QIcon may return a smaller pixmap than asked for, so an exact match is a real check. Ratio
    // 1.0 keeps the sizes in plain pixels at any screen scale.
    for (int size : {16, 24, 32, 48, 256}) {
        QCOMPARE(applicationIcon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size));
    }
}

TMV14_OFFSCREEN_TEST_MAIN(TestImages)

#include "test_images.moc"

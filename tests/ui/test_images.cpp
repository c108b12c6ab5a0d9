#include "support/image_plugins.h"
#include "support/offscreen_test_main.h"
#include "ui/ids.h"
#include "ui/images.h"
#include "ui/rendered_image.h"

using namespace tmv14;
using tmv14::testing::ImagePluginLoaded;

class TestImages : public QObject {
    Q_OBJECT

private slots:
    void roundTrip();
    void damagedBytes_data();
    void damagedBytes();
    void everyImageShown();
};

namespace {

// Rows of unequal pixels with partial alpha, so that a swapped row, channel or premultiplication
// shows.
QImage Sample() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 255, 0, 128));
    image.setPixel(2, 0, qRgba(0, 0, 255, 0));
    image.setPixel(0, 1, qRgba(10, 20, 30, 40));
    image.setPixel(1, 1, qRgba(200, 100, 50, 255));
    image.setPixel(2, 1, qRgba(1, 2, 3, 4));
    return image;
}

}  // namespace

void TestImages::roundTrip() {
    const QImage sample = Sample().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage read = RenderedImageFromBytes(RenderedImageBytes(Sample()));
    QCOMPARE(read.size(), sample.size());
    QCOMPARE(read.format(), sample.format());
    QCOMPARE(read, sample);
}

void TestImages::damagedBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray whole = RenderedImageBytes(Sample());
    auto header = [](quint32 width, quint32 height) {
        const quint32 sides[] = {width, height};
        return QByteArray(reinterpret_cast<const char*>(sides), sizeof sides);
    };
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("part of the size") << whole.left(5);
    QTest::newRow("size only") << whole.left(8);
    QTest::newRow("one byte short") << whole.chopped(1);
    QTest::newRow("one byte over") << whole + '\0';
    QTest::newRow("no width") << header(0, 2);
    QTest::newRow("no height") << header(3, 0);
    constexpr quint32 over = RenderedImageLargestSide + 1;
    QTest::newRow("a side over the largest") << header(over, 1) + QByteArray(over * 4, '\0');
}

void TestImages::damagedBytes() {
    QFETCH(QByteArray, bytes);
    QVERIFY(RenderedImageFromBytes(bytes).isNull());
}

// Each image of the dialogs and every size of the application icon, at the screen's pixel ratio
// (this test also runs at scale 1.5 and 2), drawn from the build's renderings without an image
// plugin.
void TestImages::everyImageShown() {
    const qreal ratio = qApp->devicePixelRatio();
    for (int id : {IDI_POWER_OFF, IDI_POWER_ON, IDI_STATE_FAIL, IDI_STATE_OK, IDI_STATE_WARN}) {
        const QPixmap icon = LoadImage(id);
        QCOMPARE(icon.deviceIndependentSize(), QSizeF(32, 32));
        QCOMPARE(icon.devicePixelRatio(), ratio);
    }
    for (int id : {IDB_ADAPTER_LOGO, IDB_DEVICE_LOGO}) {
        const QPixmap logo = LoadImage(id);
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.devicePixelRatio(), ratio);
        const QImage pixels = logo.toImage();
        QVERIFY2(pixels.pixelColor(0, 0) != pixels.pixelColor(pixels.rect().center()),
                 "a logo of one colour");
    }
    QVERIFY(LoadImage(IDR_MAINFRAME).isNull());
    const QIcon applicationIcon = LoadApplicationIcon();
    for (int size : {16, 24, 32, 48, 256}) {
        QCOMPARE(applicationIcon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size));
    }
    QVERIFY(!ImagePluginLoaded());
}

TMV14_OFFSCREEN_TEST_MAIN(TestImages)

#include "test_images.moc"

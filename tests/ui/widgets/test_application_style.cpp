#include <QMenuBar>
#include <QToolButton>

#include "support/image_plugins.h"
#include "support/offscreen_test_main.h"
#include "ui/widgets/application_style.h"

using namespace tmv14;
using tmv14::testing::ImagePluginLoaded;

class TestApplicationStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void desktopStyleKept();
    void overflowIconReadWhenDrawn();

private:
    QString desktopStyle_;
};

namespace {

// At both pixel ratios, whatever the screen's.
QList<QImage> Drawn(const QIcon& icon) {
    return {icon.pixmap(QSize(16, 16), 1.0).toImage(), icon.pixmap(QSize(16, 16), 2.0).toImage()};
}

}  // namespace

void TestApplicationStyle::initTestCase() {
    desktopStyle_ = QApplication::style()->name();
    UseApplicationStyle();
}

// The style the desktop, -style or QT_STYLE_OVERRIDE chose (ctest runs this test again with
// "windows" at scale 2).
void TestApplicationStyle::desktopStyleKept() {
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name(), desktopStyle_);
}

// Asking every image-format plugin for the icon's format used to load them all with the first
// menu bar; the icon must still look as the desktop's style draws it.
void TestApplicationStyle::overflowIconReadWhenDrawn() {
    QVERIFY2(!ImagePluginLoaded(), "an image-format plugin was loaded before the test");
    QMenuBar bar;
    QVERIFY2(!ImagePluginLoaded(), "the menu bar loaded the image-format plugins");

    auto* overflow = bar.findChild<QToolButton*>();
    QVERIFY(overflow);
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    const QList<QImage> expected =
        Drawn(style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    QVERIFY(!expected.front().isNull());
    QCOMPARE(Drawn(overflow->icon()), expected);
    // The premise: without installed plugins nothing above could have loaded one.
    if (!ImagePluginLoaded()) {
        QSKIP("no image-format plugin is installed");
    }
}

TMV14_OFFSCREEN_TEST_MAIN(TestApplicationStyle)

#include "test_application_style.moc"

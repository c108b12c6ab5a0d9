/*
 * Checks that the application's proxy style wraps the desktop's own style, and that making a menu
 * bar loads no image-format plugin. The tests share the process-wide style: the first installs it
 * and the second needs it, so their order must stay.
 */
#include <QFile>
#include <QMenuBar>
#include <QToolButton>

#include "support/offscreen_test_main.h"
#include "ui/application_style.h"

using namespace tmv14;

class TestApplicationStyle : public QObject {
    Q_OBJECT

private slots:
    void desktopStyleKept();
    void overflowIconReadWhenDrawn();
};

namespace {

// Looks in the Linux memory map, where a loaded library appears with its path. The result is also
// false when the map cannot be opened.
bool ImagePluginLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

QImage Drawn(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage();
}

}  // namespace

void TestApplicationStyle::desktopStyleKept() {
    const QString desktopStyle = QApplication::style()->name();
    UseApplicationStyle();
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name(), desktopStyle);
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
    // Drawn only after both plugin checks, because drawing an icon may itself load a plugin.
    const QImage expected =
        Drawn(style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    QVERIFY(!expected.isNull());
    QCOMPARE(Drawn(overflow->icon()), expected);
}

TMV14_OFFSCREEN_TEST_MAIN(TestApplicationStyle)

#include "test_application_style.moc"

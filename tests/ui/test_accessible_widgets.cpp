#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <array>
#include <vector>

#include "support/offscreen_test_main.h"
#include "ui/widgets/accessible_widgets.h"
#include "ui/widgets/dialog_template.h"

using namespace tmv14;

class TestAccessibleWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallAccessibleWidgets(); }
    void listNameValueAndEntries();
    void announcerShowsEachTime();
    void menuTitleCalledByItsPopup();
    void templateLinkIsALink();
};

// A list is named by its label and holds its entry as value and text; each entry chosen with
// the keys while it has the focus is given the focus in turn, one entry object after the other.
void TestAccessibleWidgets::listNameValueAndEntries() {
    QWidget window;
    auto* label = new QLabel("Function 1: mode", &window);
    auto* list = new QComboBox(&window);
    auto* other = new QPushButton("Connect", &window);
    list->move(0, 30);
    other->move(0, 60);
    label->setBuddy(list);
    list->addItems({"DIMMING", "ON/OFF", "GO to scene"});
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    QCOMPARE(iface->role(), QAccessible::ComboBox);
    QCOMPARE(iface->text(QAccessible::Name), QString("Function 1: mode"));
    QCOMPARE(iface->text(QAccessible::Value), QString("DIMMING"));
    QAccessibleTextInterface* text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QString("DIMMING"));
    QCOMPARE(iface->child(0)->object(), static_cast<QObject*>(list->view()));
    QCOMPARE(iface->child(1)->role(), QAccessible::ListItem);
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QString("DIMMING"));

    // A screen reader hears the focus move to the list's entry object (the Orca test hears it).
    std::vector<QAccessibleInterface*> entries;
    for (const char* entry : {"ON/OFF", "GO to scene"}) {
        QTest::keyClick(list, Qt::Key_Down);
        entries.push_back(iface->child(1));
        QCOMPARE(entries.back()->text(QAccessible::Name), QString(entry));
    }
    QVERIFY(entries[0] != entries[1]);
    QCOMPARE(entries[0]->text(QAccessible::Name), QString("ON/OFF"));  // keeps its entry
    QCOMPARE(text->text(0, text->characterCount()), QString("GO to scene"));

    // A list the program changes while another control has the focus keeps its entry object.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    list->setCurrentIndex(0);
    QCOMPARE(iface->child(1), entries[1]);
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QString("DIMMING"));
}

// Each Say() shows the notification anew, which is when a screen reader reads it.
void TestAccessibleWidgets::announcerShowsEachTime() {
    QWidget window;
    auto* announcer = new Announcer(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(announcer->size(), QSize(0, 0));
    QVERIFY(!announcer->isVisible());
    int shows = 0;
    struct ShowCounter : QObject {
        int& shows;
        explicit ShowCounter(int& count) : shows(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            shows += event->type() == QEvent::Show;
            return false;
        }
    } counter(shows);
    announcer->installEventFilter(&counter);
    announcer->Say("Settings read from the DALI-Gateway.");
    announcer->Say("Settings read from the DALI-Gateway.");
    QCOMPARE(shows, 2);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(announcer);
    QCOMPARE(iface->role(), QAccessible::Notification);
    QCOMPARE(iface->text(QAccessible::Name), QString("Settings read from the DALI-Gateway."));
}

// "?" is read as nothing: a title whose popup has a name is called by that name.
void TestAccessibleWidgets::menuTitleCalledByItsPopup() {
    QMenuBar bar;
    QMenu* file = bar.addMenu("File");
    QMenu* help = bar.addMenu("?");
    help->setAccessibleName("Help");
    help->addAction("About");
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QAccessibleInterface* titles = QAccessible::queryAccessibleInterface(&bar);
    QCOMPARE(titles->childCount(), 2);
    QCOMPARE(titles->child(0)->text(QAccessible::Name), QString("File"));
    QAccessibleInterface* title = titles->child(1);
    QCOMPARE(title->text(QAccessible::Name), QString("Help"));
    QCOMPARE(title->role(), QAccessible::MenuItem);
    QCOMPARE(title->child(0)->object(), static_cast<QObject*>(help));
    QCOMPARE(title->parent()->object(), static_cast<QObject*>(&bar));
    QVERIFY(title->state().hasPopup);
    QVERIFY(title->rect().isValid());
    Q_UNUSED(file);
}

void TestAccessibleWidgets::templateLinkIsALink() {
    QWidget window;
    const std::array<ControlTemplate, 1> controls{
        {{1044, "IDC_LINK_DEVICE", ControlKind::Hyperlink, "https://tmv14.example", 0, 0, 0, 49, 14,
          ControlFlag::TabStop}}};
    CreateControls(controls, &window, DialogUnits(window.font()));
    QAccessibleInterface* link =
        QAccessible::queryAccessibleInterface(window.findChild<QLabel*>("IDC_LINK_DEVICE"));
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), QString("https://tmv14.example"));
    QVERIFY(
        link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TMV14_OFFSCREEN_TEST_MAIN(TestAccessibleWidgets)

#include "test_accessible_widgets.moc"

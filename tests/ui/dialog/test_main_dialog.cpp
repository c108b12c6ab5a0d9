/*
 * Checks how the main dialog's controls behave: their state at start, which of them each mode and
 * target choice enables, how radio groups and members exchange values, and how keyboard, focus and
 * the About box work. Each test builds a fresh DialogFixture, acts on it by clicks, keys or a
 * short script, and compares the outcome with a table row or fixed values. Two kinds of change are
 * kept apart: a user's choice runs the dialog's handlers, while a change made by code does not.
 * Function 2's controls depend on Function 1's mode, so scripts set mode1 before they touch
 * Function 2.
 */
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QStyleOptionGroupBox>

#include "support/offscreen_test_main.h"
#include "ui/dialog/dialog_fixture.h"
#include "ui/message_boxes.h"
#include "ui/widgets/about_dialog.h"

using namespace tmv14;

class TestMainDialog : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so one locale holds for all of them.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void controlsAfterStart_data();
    void controlsAfterStart();
    void iconsAfterStart();
    void titlesAndLabelFont();
    void startsOnConnectWithoutTouchingTheAdapter();
    void dataExchangeAfterStartReadsAllTargets();
    void templateIdsAndTabOrder();
    void rules_data();
    void rules();
    void function2SurvivesDisabledPeriod();
    void programmaticChangesRunNoHandler();
    void radioChosenByAnyRoute_data();
    void radioChosenByAnyRoute();
    void radioGroupWithNoneCheckedKeepsItsFirstAsTabStop();
    void dataExchange();
    void enterAndEsc_data();
    void enterAndEsc();
    void aboutBox();
    void powerIconsInsideTheirFrames();
};

// One row per control. Columns that do not apply to a control's kind hold a neutral value, which
// the test body also produces for that kind.
void TestMainDialog::controlsAfterStart_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("checked");      // radios: "checked" or "unchecked"; others: ""
    QTest::addColumn<QStringList>("entries");  // lists only
    QTest::addColumn<int>("selected");         // lists: the selected entry; -1 for none or others

    // Device lists offer "0" to "63"; the group lists take the first 16 of these, "0" to "15".
    QStringList numbers;
    for (int n = 0; n < 64; ++n)
        numbers << QString::number(n);
    const QStringList modes2{"DIMMING 1-Button-Operation", "ON/OFF 1-Button-Operation",
                             "GO to scene", "JUMP through scenes", "DEADMAN 1-Button-Operation"};
    // Function 1 has two more modes in front, so its indexes are two higher: "GO to scene" is 4
    // here but 2 in modes2, and "JUMP through scenes" is 5 here but 3 there. The scripts in
    // rules_data rely on these numbers.
    const QStringList modes1 =
        QStringList{"DIMMING 2-Button-Operation", "ON/OFF 2-Button-Operation"} + modes2;
    const auto list = [](const char* name, int id, bool enabled, const QStringList& entries,
                         int selected) {
        QTest::newRow(name) << id << enabled << QString() << entries << selected;
    };
    const auto radio = [](const char* name, int id, bool enabled, bool checked) {
        QTest::newRow(name) << id << enabled << QString(checked ? "checked" : "unchecked")
                            << QStringList{} << -1;
    };
    const auto button = [](const char* name, int id, bool enabled) {
        QTest::newRow(name) << id << enabled << QString() << QStringList{} << -1;
    };

    // Only Function 1's mode list and its target radios take input before a mode is chosen.
    list("mode1", IDC_MODE1, true, modes1, 0);
    // A scene list starts empty, hence no selection; it is filled once a scene mode is chosen.
    list("scene1", IDC_SCENE1, false, {}, -1);
    list("device1", IDC_DEVICE1, false, numbers, 0);
    list("group1", IDC_GROUP1, false, numbers.mid(0, 16), 0);
    radio("all1", IDC_TARGET_ALL1, true, true);
    radio("group1 radio", IDC_TARGET_GROUP1, true, false);
    list("mode2", IDC_MODE2, false, modes2, 0);
    list("scene2", IDC_SCENE2, false, {}, -1);
    list("device2", IDC_DEVICE2, false, numbers, 0);
    list("group2", IDC_GROUP2, false, numbers.mid(0, 16), 0);
    // Function 2 already has its first target checked while the whole group is still disabled.
    radio("all2", IDC_TARGET_ALL2, false, true);
    radio("single2", IDC_TARGET_SINGLE2, false, false);
    radio("group2 radio", IDC_TARGET_GROUP2, false, false);
    // Nothing is connected: Connect is the only way on.
    button("connect", IDC_CONNECT, true);
    button("disconnect", IDC_DISCONNECT, false);
    button("write", IDC_WRITE, false);
    button("read", IDC_READ, false);
}

void TestMainDialog::controlsAfterStart() {
    QFETCH(int, id);
    QFETCH(bool, enabled);
    QFETCH(QString, checked);
    QFETCH(QStringList, entries);
    QFETCH(int, selected);
    DialogFixture f;
    QWidget* control = f.Item(id);
    QCOMPARE(control->isEnabled(), enabled);
    // The cast gives null for anything but a radio button, which turns into the empty text that
    // other rows expect. The list checks below work the same way.
    auto* radio = qobject_cast<QRadioButton*>(control);
    QCOMPARE(radio ? QString(radio->isChecked() ? "checked" : "unchecked") : QString(), checked);
    auto* list = qobject_cast<QComboBox*>(control);
    QCOMPARE(list ? f.Entries(id) : QStringList{}, entries);
    QCOMPARE(list ? list->currentIndex() : -1, selected);
}

void TestMainDialog::iconsAfterStart() {
    DialogFixture f;
    QVERIFY(f.Shows(IDC_STATE_DONGLE, f.dialog->m_hIconFail));
    QVERIFY(f.Shows(IDC_STATE_GATEWAY, f.dialog->m_hIconFail));
    QVERIFY(f.Shows(IDC_STATE_FUNCTION2, f.dialog->m_hIconPowerOff));
    // These two icons are not on show at start, so only their having loaded can be checked.
    QVERIFY(!f.dialog->m_hIconOk.isNull() && !f.dialog->m_hIconWarn.isNull());
}

void TestMainDialog::titlesAndLabelFont() {
    DialogFixture f;
    QCOMPARE(f.Item<QGroupBox>(IDC_FRAME_DEVICES)->title(), QString("Connection"));
    QCOMPARE(f.dialog->windowTitle(), QString("TMV14 Vorozuzeviza"));
    QVERIFY(f.Item(IDC_LABEL_DONGLE)->font().bold());
    QVERIFY(QFontMetrics(f.Item(IDC_LABEL_DONGLE)->font()).height() <= 22);
    // The largest bold size that fits: one pixel more is too high or clips a label.
    QFont larger = f.Item(IDC_LABEL_DONGLE)->font();
    // The label font has to be sized in pixels: pixelSize() gives -1 for a font set in points.
    larger.setPixelSize(larger.pixelSize() + 1);
    const QFontMetrics metrics(larger);
    const auto clips = [&](int id) {
        auto* label = f.Item<QLabel>(id);
        return metrics.horizontalAdvance(label->text()) > label->width();
    };
    // One failed limit is enough. If the larger font were still at most 22 high and clipped
    // neither label, the dialog would have chosen too small a size.
    QVERIFY(metrics.height() > 22 || clips(IDC_LABEL_DONGLE) || clips(IDC_LABEL_GATEWAY));
}

void TestMainDialog::startsOnConnectWithoutTouchingTheAdapter() {
    DialogFixture f;
    QCOMPARE(f.dialog->focusWidget(), f.Item(IDC_CONNECT));
    // An empty transcript means no adapter call was made before the user presses Connect.
    QCOMPARE(f.sim.Transcript().size(), 0u);
}

void TestMainDialog::dataExchangeAfterStartReadsAllTargets() {
    DialogFixture f;
    // 7 is no valid target, so reading 0 afterwards proves that both values came from the controls
    // and were not left over.
    f.dialog->m_nTarget1 = f.dialog->m_nTarget2 = 7;
    QVERIFY(f.dialog->UpdateData(true));
    QCOMPARE(f.dialog->m_nTarget1, 0);
    QCOMPARE(f.dialog->m_nTarget2, 0);
}

void TestMainDialog::templateIdsAndTabOrder() {
    DialogFixture f;
    // Every control that takes the focus by Tab, in reading order; a radio group by its checked
    // button.
    QStringList order;
    QWidget* widget = f.Item(IDC_CONNECT);
    f.Item(IDC_MODE2)->setEnabled(true);  // disabled controls are skipped by Tab
    for (int id : {IDC_DISCONNECT, IDC_WRITE, IDC_READ, IDC_SCENE1, IDC_SCENE2, IDC_DEVICE1,
                   IDC_DEVICE2, IDC_GROUP1, IDC_GROUP2}) {
        f.Item(id)->setEnabled(true);
    }
    // The start widget also marks the end, so the test comes after the first step. The focus chain
    // holds labels, frames and unchecked radio buttons too; the inner loop passes over these by
    // their focus policy. It also stops at IDC_CONNECT by name, so that the walk ends whatever
    // policy that button has.
    do {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() != Qt::StrongFocus && widget->objectName() != "IDC_CONNECT") {
            widget = widget->nextInFocusChain();
        }
    } while (widget != f.Item(IDC_CONNECT));
    QCOMPARE(order,
             (QStringList{"IDC_CONNECT", "IDC_MODE1", "IDC_TARGET_ALL1", "IDC_DEVICE1",
                          "IDC_GROUP1", "IDC_SCENE1", "IDC_MODE2", "IDC_TARGET_ALL2", "IDC_DEVICE2",
                          "IDC_GROUP2", "IDC_SCENE2", "IDC_WRITE", "IDC_READ", "IDC_DISCONNECT"}));
    // QDialog passes Enter to its default button. With one here, Enter on a list would press that
    // button instead of accepting the dialog, as enterAndEsc expects.
    for (auto* button : f.dialog->findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    QVERIFY(f.Item<QComboBox>(IDC_MODE1)->geometry().right() <
            f.Item<QGroupBox>(IDC_FRAME_FUNCTION1)->geometry().right());
}

// A script's words run from left to right: "mode1=4" picks entry 4 of a list and "GROUP1R" picks a
// radio button. The enabled column names controls in a fixed order and leaves out Function 1's
// radio buttons and the command buttons, so a dialog just started reads "MODE1". An empty scene
// text means an empty list.
void TestMainDialog::rules_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("function2On");
    QTest::addColumn<QString>("scene1");  // "first entry .. last entry @ selection"
    QTest::addColumn<QString>("scene2");
    const QString none = "";
    QTest::newRow("mode1 to 2 enables radios and mode2 only")
        << "mode1=2"
        << "MODE1 ALL2 SINGLE2 GROUP2R MODE2" << true << none << none;
    QTest::newRow("mode1 to 4 fills go-to scenes")
        << "mode1=4"
        << "MODE1 SCENE1 ALL2 SINGLE2 GROUP2R MODE2" << true << "Go to 0..Go to 15@0" << none;
    // Refilling resets the selection: entry 6 of the go-to list does not carry over, and the new
    // list starts at 0. Ranges begin at "From 0 to 1", so this list has 15 entries against 16
    // before.
    QTest::newRow("mode1 4 to 5 refills with ranges")
        << "mode1=4 scene1=6 mode1=5"
        << "MODE1 SCENE1 ALL2 SINGLE2 GROUP2R MODE2" << true << "From 0 to 1..From 0 to 15@0"
        << none;
    // Mode 3 needs no scene, so the list is only disabled; its entries and selection 9 remain.
    QTest::newRow("mode1 4 to 3 keeps the scene list, disabled")
        << "mode1=4 scene1=9 mode1=3"
        << "MODE1 ALL2 SINGLE2 GROUP2R MODE2" << true << "Go to 0..Go to 15@9" << none;
    QTest::newRow("group radio with go to scene keeps the scene")
        << "mode1=4 scene1=9 GROUP1R"
        << "MODE1 SCENE1 GROUP1 ALL2 SINGLE2 GROUP2R MODE2" << true << "Go to 0..Go to 15@9"
        << none;
    QTest::newRow("single radio of function 1") << "SINGLE1R"
                                                << "MODE1 DEVICE1" << false << none << none;
    // Modes 0 and 1 are the two-button modes, in which Function 2 is off. Its scene list keeps the
    // entries that mode2=3 gave it.
    QTest::newRow("mode1 back to 1 disables function 2")
        << "mode1=2 GROUP2R mode2=3 mode1=1"
        << "MODE1" << false << none << "From 0 to 1..From 0 to 15@0";
    QTest::newRow("mode2 scene mode then mode1 0 and 2 leaves scene2 disabled")
        << "mode1=2 mode2=2 scene2=5 mode1=0 mode1=2"
        << "MODE1 ALL2 SINGLE2 GROUP2R MODE2" << true << none << "Go to 0..Go to 15@5";
    // Changing mode1 brings back Function 2's radio buttons and mode list only. Its scene list
    // waits for a choice made in Function 2 itself, here the ALL2R click, and then returns with
    // entry 5 still selected.
    QTest::newRow("then a function 2 radio enables scene2 as it was")
        << "mode1=2 mode2=2 scene2=5 mode1=0 mode1=2 ALL2R"
        << "MODE1 ALL2 SINGLE2 GROUP2R MODE2 SCENE2" << true << none << "Go to 0..Go to 15@5";
    QTest::newRow("mode2 to a mode without scenes")
        << "mode1=6 mode2=3 mode2=4"
        << "MODE1 ALL2 SINGLE2 GROUP2R MODE2" << true << none << "From 0 to 1..From 0 to 15@0";
    // SINGLE2R enables the device list and GROUP2R replaces it by the group list, so DEVICE2 is
    // missing at the end. Scene list 1 stays as mode1=5 filled it.
    QTest::newRow("function 2 radios touch function 2 only")
        << "mode1=5 SINGLE2R GROUP2R"
        << "MODE1 SCENE1 ALL2 SINGLE2 GROUP2R MODE2 GROUP2" << true << "From 0 to 1..From 0 to 15@0"
        << none;
}

void TestMainDialog::rules() {
    QFETCH(QString, script);
    QFETCH(QString, enabled);
    QFETCH(bool, function2On);
    QFETCH(QString, scene1);
    QFETCH(QString, scene2);
    DialogFixture f;
    Play(f, script);
    QCOMPARE(Enabled(f), enabled);
    QVERIFY(f.Shows(IDC_STATE_FUNCTION2,
                    function2On ? f.dialog->m_hIconPowerOn : f.dialog->m_hIconPowerOff));
    // Gives for example "Go to 0..Go to 15@9". The two texts go in with one arg call, so neither
    // is searched for place markers; the second call fills the remaining %3 with the selection.
    auto describe = [&](int id) {
        const QStringList entries = f.Entries(id);
        if (entries.isEmpty())
            return QString();
        return QStringLiteral("%1..%2@%3")
            .arg(entries.first(), entries.last())
            .arg(f.Item<QComboBox>(id)->currentIndex());
    };
    QCOMPARE(describe(IDC_SCENE1), scene1);
    QCOMPARE(describe(IDC_SCENE2), scene2);
}

void TestMainDialog::function2SurvivesDisabledPeriod() {
    DialogFixture f;
    // Each value differs from its start value, so a reset during the disabled period would show.
    Play(f, "mode1=4 GROUP2R mode2=3 scene2=4 group2=9");
    const QStringList scenes = f.Entries(IDC_SCENE2);
    Play(f, "mode1=0");
    QCOMPARE(Enabled(f), QString("MODE1"));
    // Mode 4 turns Function 2 on again; everything chosen before must be back without another
    // click.
    Play(f, "mode1=4");
    QCOMPARE(f.Item<QComboBox>(IDC_MODE2)->currentIndex(), 3);
    QCOMPARE(f.Item<QComboBox>(IDC_SCENE2)->currentIndex(), 4);
    QCOMPARE(f.Entries(IDC_SCENE2), scenes);
    QCOMPARE(f.Item<QComboBox>(IDC_GROUP2)->currentIndex(), 9);
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_GROUP2)->isChecked());
}

void TestMainDialog::programmaticChangesRunNoHandler() {
    DialogFixture f;
    // QComboBox emits activated only for a user's choice, so setting the index in code must leave
    // the handlers alone. Entry 4 is "GO to scene": had its handler run, scene list 1 would be
    // filled and enabled.
    f.Item<QComboBox>(IDC_MODE1)->setCurrentIndex(4);
    f.dialog->m_nTarget1 = 2;
    // UpdateData(false) copies the members into the controls, so value 2 checks the third button,
    // Group, yet the group list stays disabled.
    f.dialog->UpdateData(false);
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_GROUP1)->isChecked());
    QCOMPARE(Enabled(f), QString("MODE1"));
    QCOMPARE(f.Entries(IDC_SCENE1), QStringList{});
}

// Every way a user chooses a radio button switches the lists as a click does, and the checked
// button becomes its group's tab stop.
void TestMainDialog::radioChosenByAnyRoute_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("radio");
    QTest::addColumn<QString>("enabled");
    // Five routes to two targets make ten rows. In both pairs the target is the button right after
    // the starting one, so that a single Down key reaches it.
    for (const char* route : {"click", "space", "arrow", "toggle action", "press action"}) {
        QTest::addRow("%s to Group", route)
            << route << IDC_TARGET_SINGLE1 << IDC_TARGET_GROUP1 << "MODE1 GROUP1";
        QTest::addRow("%s to Single", route)
            << route << IDC_TARGET_ALL1 << IDC_TARGET_SINGLE1 << "MODE1 DEVICE1";
    }
}

void TestMainDialog::radioChosenByAnyRoute() {
    QFETCH(QString, route);
    QFETCH(int, from);
    QFETCH(int, radio);
    QFETCH(QString, enabled);
    DialogFixture f;
    // Starts from a known button other than the target, so the route has to cause a real change.
    f.Click(from);
    auto* button = f.Item<QRadioButton>(radio);
    // Acts as assistive technology does, through the accessible interface rather than by mouse or
    // key events.
    auto accessibleAction = [&](const QString& action) {
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(action);
    };
    if (route == "click") {
        f.Click(radio);
    } else if (route == "space") {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    } else if (route == "arrow") {
        // The arrow key goes to the button being left, not to the one being chosen.
        f.Item(from)->setFocus();
        QTest::keyClick(f.Item(from), Qt::Key_Down);
    } else if (route == "toggle action") {
        accessibleAction(QAccessibleActionInterface::toggleAction());
    } else {
        accessibleAction(QAccessibleActionInterface::pressAction());
    }
    // These checks poll while events are processed, since a route such as an animated accessible
    // press may finish only after the call has returned.
    QTRY_VERIFY(button->isChecked());
    QTRY_COMPARE(Enabled(f), enabled);
    for (QAbstractButton* other : button->group()->buttons()) {
        // Exactly one button of the group accepts Tab, and it is the checked one.
        QCOMPARE(bool(other->focusPolicy() & Qt::TabFocus), other == button);
    }
}

// A value outside the group turns every button off; Tab must still reach the group, at its first.
void TestMainDialog::radioGroupWithNoneCheckedKeepsItsFirstAsTabStop() {
    DialogFixture f;
    // Moves the tab stop to the last button first; otherwise the first button would hold it from
    // the start and the check would prove nothing.
    f.Click(IDC_TARGET_GROUP1);
    f.dialog->m_nTarget1 = 7;
    f.dialog->UpdateData(false);
    auto* first = f.Item<QRadioButton>(IDC_TARGET_ALL1);
    for (QAbstractButton* button : first->group()->buttons()) {
        QVERIFY(!button->isChecked());
        // With no button checked, the first one alone takes Tab.
        QCOMPARE(bool(button->focusPolicy() & Qt::TabFocus), button == first);
    }
}

void TestMainDialog::dataExchange() {
    DialogFixture f;
    auto* dialog = f.dialog.get();
    // mode1=2 comes first because Function 2's radio buttons are disabled until then. Values count
    // from 0 in the order All, Single, Group, so Group reads as 2 and Single as 1.
    Play(f, "mode1=2 GROUP1R SINGLE2R");
    QVERIFY(dialog->UpdateData(true));
    QCOMPARE(dialog->m_nTarget1, 2);
    QCOMPARE(dialog->m_nTarget2, 1);

    // An exclusive QButtonGroup does not let its checked button be unchecked, so clearing all
    // three needs the exclusivity lifted for a moment. The clicks further down check that it is in
    // force again.
    dialog->m_nTarget1 = 7;  // outside the group: all three off
    dialog->m_nTarget2 = 0;
    dialog->UpdateData(false);
    for (int id : {IDC_TARGET_ALL1, IDC_TARGET_SINGLE1, IDC_TARGET_GROUP1}) {
        QVERIFY(!f.Item<QRadioButton>(id)->isChecked());
    }
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_ALL2)->isChecked());
    QVERIFY(!f.Item<QRadioButton>(IDC_TARGET_SINGLE2)->isChecked());
    dialog->UpdateData(true);
    // A group with no button checked reads back as -1, not as the 7 written before.
    QCOMPARE(dialog->m_nTarget1, -1);
    QCOMPARE(dialog->m_nTarget2, 0);

    // The groups stay exclusive afterwards, and apart from each other: the buttons themselves
    // show it, since the exchange would take the last of two checked ones.
    f.Click(IDC_TARGET_SINGLE1);
    f.Click(IDC_TARGET_GROUP1);
    QVERIFY(!f.Item<QRadioButton>(IDC_TARGET_SINGLE1)->isChecked());
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_GROUP1)->isChecked());
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_ALL2)->isChecked());
    // Back again, so that exclusivity is seen in both directions: Group releases Single and Single
    // releases Group.
    f.Click(IDC_TARGET_SINGLE1);
    QVERIFY(f.Item<QRadioButton>(IDC_TARGET_SINGLE1)->isChecked());
    QVERIFY(!f.Item<QRadioButton>(IDC_TARGET_GROUP1)->isChecked());
    dialog->UpdateData(true);
    QCOMPARE(dialog->m_nTarget1, 1);
    QCOMPARE(dialog->m_nTarget2, 0);
}

// The result column holds the dialog's result code, or -1 where the key must leave the dialog
// open.
void TestMainDialog::enterAndEsc_data() {
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");  // -1: the dialog stays open
    QTest::newRow("enter on a closed list")
        << IDC_MODE1 << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("esc on a closed list")
        << IDC_MODE1 << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("keypad enter on a radio")
        << IDC_TARGET_ALL1 << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("enter on a button presses it") << IDC_CONNECT << int(Qt::Key_Return) << -1;
}

void TestMainDialog::enterAndEsc() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    Boxes boxes;
    // No adapter is simulated, so Connect cannot succeed, and Boxes is in place for any message it
    // raises. The attempt itself still shows in the transcript.
    DialogFixture f({.adapterCount = 0});
    // Makes the control differ from its start value, so the member can read 2 at the end only if
    // OK copied it. In the keypad row the focus then moves to All, but neither focus nor Enter
    // checks that button, so 2 holds there too.
    f.Click(IDC_TARGET_GROUP1);
    f.Item(focus)->setFocus();
    // Qt::Key_Enter is the keypad's key and real events carry the keypad modifier with it, so the
    // simulated one does too.
    QTest::keyClick(f.Item(focus), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (result < 0) {
        QVERIFY(f.dialog->isVisible());
        QCOMPARE(f.sim.Transcript().front().op, SimCall::Op::Open);  // Connect ran
        return;
    }
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.dialog->result(), result);
    if (result == QDialog::Accepted) {
        QCOMPARE(f.dialog->m_nTarget1, 2);  // OK takes the controls into the members first
    }
}

void TestMainDialog::aboutBox() {
    DialogFixture f;
    const QString before = Enabled(f);
    bool checked = false;
    // The About box is modal: Command returns only when it has closed. The checks are therefore
    // queued beforehand and run inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAbout*>(QApplication::activeModalWidget());
        QVERIFY(about);
        // Without a close button in the title bar, the box is left by its OK button or by Esc.
        QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!about->findChild<QPushButton*>("IDC_ABOUT_OK")->isDefault());
        auto* link = about->findChild<QLabel*>("IDC_LINK_DEVICE");
        QVERIFY(link && link->openExternalLinks() && link->text().contains("href"));
        QVERIFY(about->findChild<QLabel*>("IDC_LINK_ADAPTER"));
        QStringList texts;
        for (auto* label : about->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains("Version 1.1"));
        QVERIFY(texts.contains(u"\u00A9 USB-I2C adapter maker"_qs));
        QCOMPARE(about->windowTitle(), QString("About"));
        // What a screen reader reads of it: the two lines when it opens, and the logos' names.
        QCOMPARE(about->accessibleDescription(), u"Version 1.1. \u00A9 USB-I2C adapter maker"_qs);
        QStringList logos;
        for (auto* label : about->findChildren<QLabel*>()) {
            // Logos are told apart from text labels by having a pixmap.
            if (!label->pixmap().isNull())
                logos << label->accessibleName();
        }
        // Sorted so that the comparison does not depend on the order in which the labels were
        // created.
        logos.sort();
        QCOMPARE(logos, QStringList({"TMV14 logo", "USB-I2C adapter logo"}));
        QTest::mouseClick(about->findChild<QPushButton*>("IDC_ABOUT_OK"), Qt::LeftButton);
        // A failed QVERIFY in this lambda leaves only the lambda, so the flag shows the outer test
        // that every check was reached.
        checked = true;
    });
    f.Command("ID_HELP_ABOUT");
    QVERIFY(checked);
    // Opening and closing the box must not change which controls are enabled.
    QCOMPARE(Enabled(f), before);

    // Esc closes it too.
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    f.Command("ID_HELP_ABOUT");
    // Esc must end at the About box; had it reached the main dialog as well, that would have
    // closed too.
    QVERIFY(f.dialog->isVisible());
}

// The style may draw a frame's line below its title; the power icons lie under the title and
// above the frame's first etched line.
void TestMainDialog::powerIconsInsideTheirFrames() {
    DialogFixture f;
    for (int frameId : {IDC_FRAME_FUNCTION1, IDC_FRAME_FUNCTION2}) {
        auto* frame = f.Item<QGroupBox>(frameId);
        // The option is filled by hand because QGroupBox keeps its own initStyleOption protected.
        // Both subcontrols are named so that the style lays out the title together with the frame.
        QStyleOptionGroupBox option;
        option.initFrom(frame);
        option.text = frame->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style answers in the frame's own coordinates. The icon and the lines are measured in
        // those of the frame's parent, so the title is moved there before they are compared.
        const QRect title =
            frame->style()
                ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame)
                .translated(frame->pos());
        QLabel* icon = nullptr;
        // Starting at the frame's bottom edge leaves a usable limit for a frame without etched
        // lines.
        int firstEtched = frame->geometry().bottom();
        for (QWidget* child : frame->parentWidget()->findChildren<QWidget*>()) {
            // Both frames have their contents under a common parent, so what belongs to a frame is
            // found by position, not by parentage.
            if (!frame->geometry().contains(child->geometry()))
                continue;
            if (auto* label = qobject_cast<QLabel*>(child); label && !label->pixmap().isNull())
                icon = label;
            // QLabel is a QFrame as well, so the shape has to be checked; the minimum keeps the
            // topmost line whatever order the children come in.
            auto* etched = qobject_cast<QFrame*>(child);
            if (etched && etched->frameShape() == QFrame::HLine)
                firstEtched = std::min(firstEtched, etched->y());
        }
        // The icon must be known to exist before its position is read. The frame's name tells
        // which of the two frames failed.
        QVERIFY2(icon, qPrintable(frame->objectName()));
        QVERIFY2(icon->y() > title.bottom(), qPrintable(frame->objectName()));
        QVERIFY2(icon->geometry().bottom() < firstEtched, qPrintable(frame->objectName()));
    }
}

TMV14_OFFSCREEN_TEST_MAIN(TestMainDialog)

#include "test_main_dialog.moc"

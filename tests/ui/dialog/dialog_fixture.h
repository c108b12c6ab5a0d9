/*
 * Puts the main dialog on screen over a simulated adapter and works it with mouse clicks, so that
 * a test goes through the same signals as a user. Item finds a control by its id and the other
 * helpers build on it; Play turns a short script into calls of Choose and Click, and Enabled turns
 * the state of the controls into one string to compare. The adapter and the dialog are public
 * members, so a test can also look behind the screen.
 */
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>
#include <memory>
#include <utility>

#include "link/device_watch.h"
#include "link/sim_adapter.h"
#include "ui/device_change.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/widgets/message_box.h"

// A main dialog over a simulated adapter, with helpers that act as the user does.
struct DialogFixture {
    explicit DialogFixture(tmv14::SimSetup setup = {})
        : sim(setup),
          watch(sim),
          deviceChanges(watch),
          dialog(std::make_unique<tmv14::VER36UvadariradAza>(sim, deviceChanges)) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <typename Control = QWidget>
    Control* Item(int id) const {
        // A control of another class than the one asked for gives null here, which the assert
        // catches in debug builds.
        auto* control = qobject_cast<Control*>(dialog->GetDlgItem(id));
        Q_ASSERT(control);
        return control;
    }

    // Picks entry `index` from the opened list with the mouse.
    void Choose(int listId, int index) const {
        auto* list = Item<QComboBox>(listId);
        // The list has to be open first, as the entry's rectangle and the click both belong to the
        // popup's view.
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        // The popup closes once the entry is picked; without the wait the next action could still
        // hit the open list.
        QTRY_VERIFY(!view->isVisible());
    }

    void Click(int buttonId) const {
        auto* button = Item<QAbstractButton>(buttonId);
        QPoint point = button->rect().center();
        // A radio button takes clicks only on its indicator and label. In a wide widget the centre
        // can lie beyond both, so the style is asked for the part that reacts.
        if (auto* radio = qobject_cast<QRadioButton*>(button)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            point = radio->style()
                        ->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio)
                        .center();
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, point);
    }

    // Runs a menu command, found by its command name, as a click on it does.
    void Command(const char* commandName) const {
        auto* action =
            dialog->layout()->menuBar()->findChild<QAction*>(QString::fromLatin1(commandName));
        Q_ASSERT(action);
        action->trigger();
    }

    QStringList Entries(int listId) const {
        auto* list = Item<QComboBox>(listId);
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        return entries;
    }

    bool Shows(int staticId, const QPixmap& icon) const {
        // Images compare by their pixels, so the label may hold a copy of the icon.
        return Item<QLabel>(staticId)->pixmap().toImage() == icon.toImage();
    }

    // The order matters: the watch is built from the adapter, the notifications from the watch and
    // the dialog from the adapter and the notifications. Destruction runs backwards, so the dialog
    // goes while all it refers to is alive.
    tmv14::SimAdapter sim;
    tmv14::SimDeviceWatch watch;
    tmv14::WatchedDeviceChanges deviceChanges;
    std::unique_ptr<tmv14::VER36UvadariradAza> dialog;
};

namespace tmv14 {

// The controls the rules switch, named without their IDC_ prefix.
inline const std::pair<int, const char*> RuleControls[] = {
    {IDC_MODE1, "MODE1"},           {IDC_SCENE1, "SCENE1"},    {IDC_DEVICE1, "DEVICE1"},
    {IDC_GROUP1, "GROUP1"},         {IDC_TARGET_ALL2, "ALL2"}, {IDC_TARGET_SINGLE2, "SINGLE2"},
    {IDC_TARGET_GROUP2, "GROUP2R"}, {IDC_MODE2, "MODE2"},      {IDC_SCENE2, "SCENE2"},
    {IDC_DEVICE2, "DEVICE2"},       {IDC_GROUP2, "GROUP2"},
};

// The names come in the order of RuleControls, and an expected string has to list them in that
// order too.
inline QString Enabled(const DialogFixture& f) {
    QStringList names;
    for (const auto& [id, name] : RuleControls) {
        if (f.Item(id)->isEnabled())
            names << QString::fromLatin1(name);
    }
    return names.join(QLatin1Char(' '));
}

// Runs a script of user actions: "mode1=4" chooses entry 4 of IDC_MODE1 (likewise scene, device
// and group lists), and a radio name ("GROUP1R", "SINGLE2R", ...) clicks that radio.
inline void Play(const DialogFixture& f, const QString& script) {
    static const QMap<QString, int> Lists{{"mode1", IDC_MODE1},     {"mode2", IDC_MODE2},
                                          {"scene1", IDC_SCENE1},   {"scene2", IDC_SCENE2},
                                          {"device1", IDC_DEVICE1}, {"device2", IDC_DEVICE2},
                                          {"group1", IDC_GROUP1},   {"group2", IDC_GROUP2}};
    static const QMap<QString, int> Radios{
        {"ALL1R", IDC_TARGET_ALL1},       {"SINGLE1R", IDC_TARGET_SINGLE1},
        {"GROUP1R", IDC_TARGET_GROUP1},   {"ALL2R", IDC_TARGET_ALL2},
        {"SINGLE2R", IDC_TARGET_SINGLE2}, {"GROUP2R", IDC_TARGET_GROUP2}};
    for (const QString& action : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = action.split(QLatin1Char('='));
        if (parts.size() == 2) {
            // A name that is not in the table gives id 0 here, as value() falls back to a default
            // int.
            f.Choose(Lists.value(parts[0]), parts[1].toInt());
        } else {
            f.Click(Radios.value(action));
        }
    }
}

}  // namespace tmv14

/*
 * Opens the dialog in a window over simulated hardware and drives it with mouse clicks and
 * triggered menu actions. The constructor shows the window and waits until it is exposed, so a
 * test can send input at once. Controls are found by numeric id through one typed lookup, and
 * results are read from the live widgets.
 */
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QLayout>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>
#include <memory>

#include "link/sim_adapter.h"
#include "ui/device_change.h"
#include "ui/ids.h"
#include "ui/main_dialog.h"
#include "ui/message_box.h"

// A main dialog over a simulated adapter, with helpers that act as the user does.
struct DialogFixture {
    explicit DialogFixture(tmv14::SimSetup setup = {})
        : sim(setup), deviceChanges(sim), dialog(std::make_unique<tmv14::VER36UvadariradAza>(sim, deviceChanges)) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <typename Control = QWidget>
    Control* Item(int id) const {
        // A control of another type than the one asked for casts to null and stops at the
        // assertion.
        auto* control = qobject_cast<Control*>(dialog->GetDlgItem(id));
        Q_ASSERT(control);
        return control;
    }

    // Picks entry `index` from the opened list with the mouse.
    void Choose(int listId, int index) const {
        auto* list = Item<QComboBox>(listId);
        list->showPopup();
        QAbstractItemView* view = list->view();
        const QRect item = view->visualRect(view->model()->index(index, 0));
        // Item views take mouse input on their viewport, and visualRect() gives coordinates within
        // it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!view->isVisible());
    }

    void Click(int buttonId) const {
        auto* button = Item<QAbstractButton>(buttonId);
        QPoint point = button->rect().center();
        if (auto* radio = qobject_cast<QRadioButton*>(button)) {
            // A radio button reacts only inside the area its style reserves for indicator and
            // text, so the middle of a wide one can miss it.
            QStyleOptionButton option;
            option.initFrom(radio);
            point = radio->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio).center();
        }
        QTest::mouseClick(button, Qt::LeftButton, {}, point);
    }

    // Runs a menu command, found by its command name, as a click on it does.
    void Command(const char* commandName) const {
        auto* action = dialog->layout()->menuBar()->findChild<QAction*>(
            QString::fromLatin1(commandName));
        Q_ASSERT(action);
        action->trigger();
    }

    QStringList Entries(int listId) const {
        auto* list = Item<QComboBox>(listId);
        QStringList entries;
        for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        return entries;
    }

    bool Shows(int staticId, const QPixmap& icon) const {
        return Item<QLabel>(staticId)->pixmap().toImage() == icon.toImage();
    }

    // The order matters: the dialog is built from the two objects before it and is destroyed ahead
    // of them.
    tmv14::SimAdapter sim;
    tmv14::SimDeviceChangeSource deviceChanges;
    std::unique_ptr<tmv14::VER36UvadariradAza> dialog;
};

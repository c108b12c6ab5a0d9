/*
 * Takes a picture of the visible top-level windows on a timer in the UI thread and writes it to
 * stderr as one line of JSON when it differs from the line before. Each tick builds the picture
 * afresh: Snapshot walks the windows, Window walks the widgets in one, and Control, ActionItems
 * and ScreenRect describe what they find. Named controls of all windows go into one shared object,
 * which Window fills through its reference parameter, while the rest stays in the window's own
 * entry. The last line printed, held in the timer's callback, is the state kept between ticks.
 */
#include "ui/ui_trace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <functional>

namespace tmv14 {
namespace {

// A change that comes and goes between two ticks goes unreported, and a shorter interval walks the
// widgets more often in the UI thread.
constexpr int PollIntervalMs = 50;

// A rectangle of `widget`'s coordinates as [x, y, width, height] in screen device pixels, which
// is what input events at screen positions use.
QJsonArray ScreenRect(const QWidget& widget, const QRect& rect) {
    // Qt's coordinates are device-independent, so position and size are scaled separately, halves
    // rounding away from zero. At ratio 1.5 a rectangle at (5, 10) on the screen, 21 by 20,
    // becomes [8, 15, 32, 30].
    const double ratio = widget.devicePixelRatioF();
    const QPoint topLeft = widget.mapToGlobal(rect.topLeft());
    auto pixels = [ratio](int value) { return static_cast<int>(std::lround(value * ratio)); };
    return {pixels(topLeft.x()), pixels(topLeft.y()), pixels(rect.width()), pixels(rect.height())};
}

// Texts come as the widget holds them, with any "&" mnemonic or rich-text markup left in. Other
// kinds of widget give an empty string.
QString TextOf(const QWidget& widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (auto* list = qobject_cast<const QComboBox*>(&widget)) {
        return list->currentText();
    }
    if (auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        return frame->title();
    }
    return {};
}

QJsonObject Control(const QWidget& widget) {
    QJsonObject control{{"rect", ScreenRect(widget, widget.rect())},
                        {"enabled", widget.isEnabled()},
                        {"visible", widget.isVisible()},
                        {"text", TextOf(widget)},
                        {"accessibleName", widget.accessibleName()},
                        {"toolTip", widget.toolTip()},
                        {"tabStop", bool(widget.focusPolicy() & Qt::TabFocus)}};
    // The keys added from here on appear just for the widgets they apply to, so a missing
    // "checked" means a button that cannot be checked, not an unchecked one.
    if (auto* button = qobject_cast<const QAbstractButton*>(&widget);
        button && button->isCheckable()) {
        control["checked"] = button->isChecked();
    }
    if (auto* label = qobject_cast<const QLabel*>(&widget); label && !label->pixmap().isNull()) {
        control["pixmapRatio"] = label->pixmap().devicePixelRatio();
    }
    if (auto* list = qobject_cast<const QComboBox*>(&widget)) {
        control["currentIndex"] = list->currentIndex();
        control["count"] = list->count();
    }
    return control;
}

// QMenuBar and QMenu each declare their own actionGeometry, hence the function parameter. It must
// return rectangles in the coordinates of `owner`, which ScreenRect maps from.
QJsonArray ActionItems(const QWidget& owner, const QList<QAction*>& actions,
                       const std::function<QRect(QAction*)>& geometry) {
    QJsonArray items;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible()) {
            continue;
        }
        items.append(QJsonObject{{"text", action->text()},
                                 {"name", action->objectName()},
                                 {"enabled", action->isEnabled()},
                                 {"rect", ScreenRect(owner, geometry(action))}});
    }
    return items;
}

QJsonObject Window(QWidget& window, QJsonObject& controls) {
    // internalWinId does not create a native window as winId would, so looking at a window does
    // not alter it; without one the id is 0 and "exposed" is false.
    QJsonObject entry{{"class", QString::fromLatin1(window.metaObject()->className())},
                      {"title", window.windowTitle()},
                      {"active", window.isActiveWindow()},
                      // mapped and drawn on the screen: only then does input reach it
                      {"exposed", window.windowHandle() && window.windowHandle()->isExposed()},
                      {"windowId", static_cast<qint64>(window.internalWinId())},
                      {"modal", window.isModal()},
                      {"rect", ScreenRect(window, window.rect())}};
    QJsonArray labels, buttons;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisible()) {
            continue;
        }
        const QString name = child->objectName();
        // Qt gives some of its internal child widgets names that begin with "qt_"; they are left
        // out of the named controls.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            QJsonObject control = Control(*child);
            control["window"] = window.windowTitle();
            // The object name is the key across all windows: of two visible controls with the same
            // name, the one visited last stays.
            controls[name] = control;
        }
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
            labels.append(label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            // Buttons are listed here with or without a name, so a named one also stands in
            // `controls`.
            buttons.append(Control(*button));
        } else if (auto* bar = qobject_cast<QMenuBar*>(child)) {
            entry["menus"] = ActionItems(*bar, bar->actions(),
                                         [bar](QAction* a) { return bar->actionGeometry(a); });
        }
    }
    entry["labels"] = labels;
    entry["buttons"] = buttons;
    if (auto* menu = qobject_cast<QMenu*>(&window)) {
        entry["items"] = ActionItems(*menu, menu->actions(),
                                     [menu](QAction* a) { return menu->actionGeometry(a); });
    } else if (auto* list = qobject_cast<QComboBox*>(window.parentWidget())) {
        // an opened drop-down list
        QAbstractItemView* view = list->view();
        // visualRect answers in the coordinates of the viewport, not of the view, so the viewport
        // is what gets mapped. Rows scrolled out of sight are listed too, and their rectangles can
        // lie outside the visible part.
        QJsonArray items;
        for (int row = 0; row < list->count(); ++row) {
            const QModelIndex index = view->model()->index(row, list->modelColumn());
            items.append(
                QJsonObject{{"text", list->itemText(row)},
                            {"rect", ScreenRect(*view->viewport(), view->visualRect(index))}});
        }
        entry["items"] = items;
    }
    return entry;
}

QByteArray Snapshot() {
    QJsonArray windows;
    QJsonObject controls;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            windows.append(Window(*window, controls));
        }
    }
    QWidget* focus = QApplication::focusWidget();
    // The focused widget's object name, or its class name if it has none; empty when no widget of
    // the program has the focus.
    const QString focusName = !focus ? QString()
                              : focus->objectName().isEmpty()
                                  ? QString::fromLatin1(focus->metaObject()->className())
                                  : focus->objectName();
    // Compact JSON holds no line breaks, those inside texts being escaped, so a snapshot stays on
    // one line. QJsonObject sorts its keys, so the order in which controls were found does not
    // make two snapshots differ.
    return QJsonDocument(
               QJsonObject{{"windows", windows}, {"controls", controls}, {"focus", focusName}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

void StartUiTraceIfAsked() {
    if (qEnvironmentVariableIsEmpty(UiTraceVariable) || !qApp) {
        return;
    }
    // The application owns the timer, and the timer is the context of the connection, so the
    // callback and its saved snapshot go away with it.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [last = QByteArray()]() mutable {
        QByteArray snapshot = Snapshot();
        // `last` starts empty, so the first tick prints the starting state.
        if (snapshot != last) {
            std::fprintf(stderr, "tmv14-ui %s\n", snapshot.constData());
            std::fflush(stderr);
            last = std::move(snapshot);
        }
    });
    // Ticks need a running event loop: while the UI thread is blocked, no snapshot is taken.
    timer->start(PollIntervalMs);
}

}  // namespace tmv14

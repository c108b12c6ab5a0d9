/*
 * Gives screen readers richer accessibility objects for some widgets through a factory that
 * QAccessible consults by class name. CreateInterface picks an object to describe the widget or
 * action, or returns null to leave the choice to Qt. The objects mostly read the live state of
 * their widget when asked; a closed drop-down list also pushes a focus event when its entry
 * changes. Announcer is the widget side of the same scheme: its words are its accessible name, and
 * the factory gives it the notification role.
 */
#include "ui/widgets/accessible_widgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <array>

namespace tmv14 {
namespace {

// Goes through QAccessible, so the result is the object's registered interface, created on first
// use by this file's factory or by Qt.
QAccessibleInterface* Interface(QObject* object) {
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

QRect ScreenRect(const QWidget* widget, const QRect& local) {
    return {widget->mapToGlobal(local.topLeft()), local.size()};
}

// The entry a closed list shows. A screen reader follows the focus, and Orca reads no other
// event of a Qt list: when the entry changes under the keys, the focus is said to move to it.
// Orca does not read a focus given again to the object that has it, nor to one of the same name
// and place, so the list has two of these, each keeping the entry it was given, and gives the
// focus to each in turn.
class ListEntry : public QAccessibleInterface {
public:
    explicit ListEntry(QComboBox* list) : list_(list) {}

    void SetEntry(const QString& entry) { entry_ = entry; }

    // Other members dereference list_ without a check, so an entry must be valid before it is
    // asked for its window, place or state.
    bool isValid() const override { return !list_.isNull(); }
    // No QObject stands behind an entry. That is why AccessibleList registers its entries by hand
    // and recognises them by pointer.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window()->windowHandle(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return Interface(list_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? entry_ : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return ScreenRect(list_, list_->rect()); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        // An entry claims the focus whenever the list has it, so that its state agrees with the
        // focus event sent for it.
        state.focused = list_->hasFocus();
        state.disabled = !list_->isEnabled();
        return state;
    }

private:
    QPointer<QComboBox> list_;
    QString entry_;
};

// A drop-down list: named by its labels, its entry as value and as text, the open list and the
// shown entry as children.
class AccessibleList : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleList(QComboBox* list)
        : QAccessibleWidget(list, QAccessible::ComboBox),
          entries_{new ListEntry(list), new ListEntry(list)} {
        // Registration gives an entry the id by which it is found and hands its ownership to
        // QAccessible.
        for (ListEntry* entry : entries_) {
            QAccessible::registerAccessibleInterface(entry);
        }
        // An open list reports its own entries; one the program changes, unfocused, says nothing.
        changes_ = QObject::connect(list, &QComboBox::currentIndexChanged, list, [this, list] {
            if (list->hasFocus() && !list->view()->isVisible()) {
                FocusNewEntry();
            }
        });
    }
    ~AccessibleList() override {
        QObject::disconnect(changes_);  // the list may outlive its interface
        // QAccessible owns the registered entries, so they are deleted through it by id and not
        // with a plain delete.
        for (ListEntry* entry : entries_) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(entry));
        }
    }

    // The text interface is a second base class at another address within the object. The cast
    // must be made here, because the caller gets a void pointer and turns it straight back into
    // that type.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return List()->currentText();
        }
        // An accessible name set on the list wins; without one, the first label tied to it names
        // it. A list without a name whose buddy label reads "Speed" is called "Speed". With
        // neither, Qt's own answer is used.
        if (kind == QAccessible::Name && List()->accessibleName().isEmpty()) {
            const auto labels = relations(QAccessible::Label);
            if (!labels.isEmpty()) {
                return labels.constFirst().first->text(QAccessible::Name);
            }
        }
        return QAccessibleWidget::text(kind);
    }

    int childCount() const override { return 2; }
    QAccessibleInterface* child(int index) const override {
        if (index == PopupChild) {
            return Interface(List()->view());
        }
        if (index != EntryChild) {
            return nullptr;
        }
        // The text is refreshed on lookup, because a change made while the list is unfocused or
        // open does not pass through FocusNewEntry.
        entries_[shown_]->SetEntry(List()->currentText());
        return entries_[shown_];
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Both entries count as the same child, although child() hands out just the current one: a
        // reader still holding the other one can find its place.
        if (child == entries_[0] || child == entries_[1]) {
            return EntryChild;
        }
        return child && child->object() == List()->view() ? PopupChild : -1;
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = List()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Both actions open the list; the remaining ones, which actionNames takes from Qt, are
        // passed on.
        if (action == showMenuAction() || action == pressAction()) {
            List()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // The text is the entry shown; nothing in it can be selected or moved through.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // `end` is exclusive: for the entry "400 kHz", 0 to 3 gives "400". An `end` of -1 makes the
    // length negative, which mid() takes as the rest of the text.
    QString text(int start, int end) const override {
        return List()->currentText().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(List()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // One run without attributes spans the whole entry: for "400 kHz" it goes from 0 to 7.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    static constexpr int PopupChild = 0;
    static constexpr int EntryChild = 1;

    // The cast holds because the constructor accepts nothing but a QComboBox.
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }

    // The switch comes before the new text is set, so the entry announced last keeps its old
    // words. Going from "100" to "400" with shown_ at 0 makes shown_ 1 and writes "400" into the
    // second entry, while the first still says "100"; the next change uses the first again.
    void FocusNewEntry() {
        shown_ = 1 - shown_;
        entries_[shown_]->SetEntry(List()->currentText());
        QAccessibleEvent focused(entries_[shown_], QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }

    std::array<ListEntry*, 2> entries_;
    int shown_ = 0;
    // Kept for the destructor: the slot captures `this`, while the connection itself would last as
    // long as the list.
    QMetaObject::Connection changes_;
};

// A menu bar title called by its popup's accessible name; in all else like Qt's own title.
class NamedMenuTitle : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The action must have a popup menu for as long as this object is used, since text()
    // dereferences it; CreateInterface checks this before it creates one.
    NamedMenuTitle(QAction* action, QMenuBar* bar) : action_(action), bar_(bar) {}

    bool isValid() const override { return action_ && bar_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return bar_->window()->windowHandle(); }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return Interface(bar_); }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? Interface(Popup()) : nullptr;
    }
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == Popup() ? 0 : -1;
    }
    QString text(QAccessible::Text kind) const override {
        // Read anew on each call, so a later change of the popup's name shows at once.
        return kind == QAccessible::Name ? Popup()->accessibleName() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return ScreenRect(bar_, bar_->actionGeometry(action_)); }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.hasPopup = true;
        // The title highlighted in the bar counts as both focused and selected, whichever widget
        // has the keyboard focus.
        state.focused = state.selected = bar_->activeAction() == action_;
        state.disabled = !action_->isEnabled();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Show menu and press do the same thing, so the name of the action is not looked at.
    void doAction(const QString&) override { bar_->setActiveAction(action_); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMenu* Popup() const { return QMenu::menuInAction(action_); }

    QPointer<QAction> action_;
    QPointer<QMenuBar> bar_;
};

// A link of a dialog template, which opens its address when a screen reader presses it too.
class AccessibleLink : public QAccessibleWidget {
public:
    explicit AccessibleLink(QLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // The address is taken from the accessible name, which CreateWidget sets to the bare
            // address; giving the link another name would change what opens here.
            QDesktopServices::openUrl(QUrl(widget()->accessibleName()));
        }
    }
};

// An action inside a popup menu is associated with the menu and not with a bar, so it yields null
// and keeps Qt's interface.
QMenuBar* MenuBarOf(QAction* action) {
    for (QObject* owner : action->associatedObjects()) {
        if (auto* bar = qobject_cast<QMenuBar*>(owner)) {
            return bar;
        }
    }
    return nullptr;
}

// QAccessible asks with the object's own class name first and then with those of its base classes,
// so a subclass of QComboBox arrives here as well. Null lets the search go on. What is returned
// belongs to QAccessible, which keeps it for later queries about the same object.
QAccessibleInterface* CreateInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox")) {
        auto* list = static_cast<QComboBox*>(object);
        // An editable list keeps Qt's interface: AccessibleList reports text without a cursor or a
        // selection, which does not fit an edit field.
        return list->isEditable() ? nullptr : new AccessibleList(list);
    }
    // The names are compared as text with their namespace, so renaming or moving one of these
    // classes must be repeated here.
    if (className == QLatin1String("tmv14::TemplateLink")) {
        return new AccessibleLink(static_cast<QLabel*>(object));
    }
    if (className == QLatin1String("tmv14::Announcer")) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    }
    if (className == QLatin1String("QAction")) {
        auto* action = static_cast<QAction*>(object);
        const QMenu* popup = QMenu::menuInAction(action);
        QMenuBar* bar = MenuBarOf(action);
        // Decided when the title is first queried: a popup must have its accessible name by then,
        // or the title keeps Qt's interface.
        if (popup && bar && !popup->accessibleName().isEmpty()) {
            return new NamedMenuTitle(action, bar);
        }
    }
    return nullptr;
}

}  // namespace

void InstallAccessibleWidgets() {
    // The factory added last is asked first, so it comes before Qt's own. Interfaces that already
    // exist are kept, which is why an earlier query would miss it.
    QAccessible::installFactory(CreateInterface);
}

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide() keeps the widget hidden when its parent is shown, so nothing is announced
    // before the first Say().
    hide();
}

void Announcer::Say(const QString& words) {
    // The name must be in place before show(), which is the moment it is read.
    setAccessibleName(words);
    // A notification is read when it shows.
    hide();
    // Showing a visible widget does nothing, so without the hide() before it a second message
    // would go unread, even one with the same words.
    show();
}

}  // namespace tmv14

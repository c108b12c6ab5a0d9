#include "ui/widgets/message_box.h"

#include <QLabel>
#include <QMessageBox>

namespace tmv14 {
namespace {

// File names and bus paths are never markup. A screen reader reads a box's loose labels, but
// only those it finds when it looks, which at times is before they are there, and else its
// description: the text is the description, and its label is tied to the icon so that the
// text is not read twice.
void SetText(QMessageBox& box, const QString& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setAccessibleDescription(text);
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* icon = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    if (label && icon) {
        label->setBuddy(icon);
    }
}

}  // namespace

MessageBox::Handler& MessageBox::CurrentHandler() {
    static Handler handler;
    return handler;
}

void MessageBox::SetHandler(Handler handler) {
    CurrentHandler() = std::move(handler);
}

MessageBox::Answer MessageBox::Show(QWidget* owner, Icon icon, const QString& title,
                                    const QString& text) {
    if (const Handler& handler = CurrentHandler()) {
        return handler(Box{icon, title, text});
    }
    static constexpr QMessageBox::Icon QtIcons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                    QMessageBox::Critical, QMessageBox::Question};
    QMessageBox box(QtIcons[static_cast<int>(icon)], title, QString(), QMessageBox::Ok, owner);
    SetText(box, text);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Failed;
}

MessageBox::Answer MessageBox::Ask(QWidget* owner, const QString& title, const QString& text) {
    if (const Handler& handler = CurrentHandler()) {
        return handler(Box{Icon::Question, title, text});
    }
    QMessageBox box(QMessageBox::Question, title, QString(), QMessageBox::Yes | QMessageBox::No,
                    owner);
    SetText(box, text);
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Failed;
    }
}

}  // namespace tmv14

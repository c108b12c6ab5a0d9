#include "ui/widgets/message_box.h"

#include <QMessageBox>

namespace tmv14 {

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
    QMessageBox box(QtIcons[static_cast<int>(icon)], title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // file names and bus paths are never markup
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Failed;
}

MessageBox::Answer MessageBox::Ask(QWidget* owner, const QString& title, const QString& text) {
    if (const Handler& handler = CurrentHandler()) {
        return handler(Box{Icon::Question, title, text});
    }
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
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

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
                                                    QMessageBox::Critical};
    QMessageBox box(QtIcons[static_cast<int>(icon)], title, text, QMessageBox::Ok, owner);
    return box.exec() == QMessageBox::Ok ? Answer::Ok : Answer::Failed;
}

}  // namespace tmv14

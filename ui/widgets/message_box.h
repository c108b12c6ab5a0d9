#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tmv14 {

// Every message box of the program goes through here: production shows a modal QMessageBox
// with a single OK button, or Yes and No for a question; tests install a handler that sees the
// box and answers it.
class MessageBox {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Answer { Ok, Yes, No, Failed };  // Failed: the box could not be shown

    struct Box {
        Icon icon;
        QString title;
        QString text;
    };
    using Handler = std::function<Answer(const Box&)>;

    // Shows the box owned by `owner` and returns when it is dismissed.
    static Answer Show(QWidget* owner, Icon icon, const QString& title, const QString& text);

    // Asks with Yes and No, No being the default, and returns which was chosen (Esc: No).
    static Answer Ask(QWidget* owner, const QString& title, const QString& text);

    // Tests: every following box goes to `handler` instead of the screen; an empty handler
    // restores the real boxes.
    static void SetHandler(Handler handler);

private:
    static Handler& CurrentHandler();
};

}  // namespace tmv14

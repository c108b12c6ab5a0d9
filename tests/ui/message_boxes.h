/*
 * Records each message box passed to the test handler and supplies its answer, for as long as the
 * object lives.
 */
#pragma once

#include <QStringList>
#include <functional>
#include <vector>

#include "ui/widgets/message_box.h"

namespace tmv14 {

// Every box shown, answered with OK unless a test says otherwise.
struct Boxes {
    Boxes() {
        MessageBox::SetHandler([this](const MessageBox::Box& box) {
            shown.push_back(box);
            // Runs after the box is recorded and before the answer is read, so it can still set
            // the answer for this box.
            if (onShow)
                onShow(box);
            return answer;
        });
    }
    ~Boxes() { MessageBox::SetHandler({}); }
    QStringList Texts() const {
        QStringList texts;
        for (const auto& box : shown)
            texts << box.text;
        return texts;
    }
    std::vector<MessageBox::Box> shown;
    std::function<void(const MessageBox::Box&)> onShow;
    MessageBox::Answer answer = MessageBox::Answer::Ok;
};

}  // namespace tmv14

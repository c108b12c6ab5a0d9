#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tmv14 {

// The standard open and save-as dialogs, with a seam for tests.
class FileDialog {
public:
    enum class Kind { Open, Save };

    struct Request {
        Kind kind;
        QString defaultSuffix;  // added when the user types a name without one
        QString initialText;    // of the file-name field
        QStringList filters;    // the first one is shown first
    };

    // Shows the dialog and returns the chosen full path, or nothing when it was cancelled.
    // Open accepts only existing files; Save does not ask before overwriting.
    static std::optional<QString> Ask(QWidget* owner, const Request& request);

    // Tests: the next Ask returns `path` (nothing for Cancel) without showing a dialog, and
    // LastRequest() tells what it was asked.
    static void SetNextFileName(std::optional<QString> path);
    static const Request& LastRequest();

private:
    struct TestState;
    static TestState& State();
};

}  // namespace tmv14

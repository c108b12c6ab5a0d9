/*
 * Ask stores each request in one static state, then either hands back the answer queued by
 * SetNextFileName or runs a modal QFileDialog and returns its first selected path.
 */
#include "ui/widgets/file_dialog.h"

#include <QFileDialog>

namespace tmv14 {

struct FileDialog::TestState {
    // Separate from nextPath because an empty nextPath is itself an answer: Cancel.
    bool answerPending = false;
    std::optional<QString> nextPath;
    Request lastRequest{Kind::Open, {}, {}, {}};
};

FileDialog::TestState& FileDialog::State() {
    static TestState state;
    return state;
}

void FileDialog::SetNextFileName(std::optional<QString> path) {
    State().answerPending = true;
    State().nextPath = std::move(path);
}

// The reference is to the shared state, so the next Ask changes what it shows.
const FileDialog::Request& FileDialog::LastRequest() {
    return State().lastRequest;
}

std::optional<QString> FileDialog::Ask(QWidget* owner, const Request& request) {
    TestState& state = State();
    state.lastRequest = request;
    if (state.answerPending) {
        // One queued answer serves one Ask; the one after it shows the dialog.
        state.answerPending = false;
        return std::exchange(state.nextPath, std::nullopt);
    }
    QFileDialog dialog(owner);
    const bool open = request.kind == Kind::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setNameFilters(request.filters);
    dialog.selectFile(request.initialText);
    // Accepting with nothing selected counts as Cancel, which also keeps constFirst off an empty
    // list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace tmv14

// Save Config and Open Config: the dialog's selections in a .cfg file; recent files and drops.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "model/config_file.h"
#include "ui/dialog/function_controls.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"
#include "ui/recent_files.h"
#include "ui/widgets/file_dialog.h"

namespace tmv14 {
namespace {

FileDialog::Request ConfigFileRequest(FileDialog::Kind kind, const QString& module) {
    return {kind,
            QStringLiteral("cfg"),
            QStringLiteral("*.cfg"),
            {LoadLangString(IDS_CONFIG_FILES_FILTER, module),
             LoadLangString(IDS_ALL_FILES_FILTER, module)}};
}

std::filesystem::path LocalPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The second line of the save-failed box.
QString SaveFailureText(const SaveError& error, const QString& module) {
    switch (error.reason) {
        case SaveFailure::FolderMissing:
            return LoadLangString(IDS_SAVE_FOLDER_MISSING, module);
        case SaveFailure::PermissionDenied:
        case SaveFailure::ReadOnly:  // "permission denied" is true of a read-only disk too
            return LoadLangString(IDS_SAVE_PERMISSION_DENIED, module);
        case SaveFailure::NotRegularFile:
            return LoadLangString(IDS_SAVE_NOT_REGULAR_FILE, module);
        case SaveFailure::DiskFull:
            return LoadLangString(IDS_SAVE_DISK_FULL, module);
        case SaveFailure::Other:
            break;
    }
    return QString::fromLocal8Bit(error.message);  // the system's words, not ours to translate
}

// The second line of the open-failed box.
QString OpenFailureText(const OpenError& error, const QString& module) {
    switch (error.reason) {
        case OpenFailure::Missing:
            return LoadLangString(IDS_OPEN_FILE_MISSING, module);
        case OpenFailure::PermissionDenied:
            return LoadLangString(IDS_SAVE_PERMISSION_DENIED, module);
        case OpenFailure::NotRegularFile:
            return LoadLangString(IDS_SAVE_NOT_REGULAR_FILE, module);
        case OpenFailure::NotConfiguration:
            return LoadLangString(IDS_OPEN_NOT_CONFIGURATION, module);
        case OpenFailure::Other:
            break;
    }
    return QString::fromLocal8Bit(error.message);
}

// The one local file a drop brings; anything else is not taken.
std::optional<QString> DroppedFile(const QMimeData& data) {
    const QList<QUrl> urls = data.urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return std::nullopt;
    }
    return urls.first().toLocalFile();
}

}  // namespace

void VER36UvadariradAza::OnSaveConfig() {
    const auto path =
        FileDialog::Ask(this, ConfigFileRequest(FileDialog::Kind::Save, m_strLangModule));
    if (!path) {
        return;
    }
    UpdateData(true);
    // The whole new content is built first and replaces the file in one step; a file that
    // cannot be read is not overwritten, so nothing of it is lost.
    SaveError error;
    if (!SaveConfigFile(LocalPath(*path), ConfigFromControls(), error)) {
        MessageBox::Show(this, MessageBox::Icon::Error,
                         LoadLangString(IDS_BOX_TITLE, m_strLangModule),
                         LoadLangString(IDS_SAVE_FAILED, m_strLangModule) + QLatin1Char('\n') +
                             SaveFailureText(error, m_strLangModule));
        return;
    }
    RememberFile(*path);
}

int VER36UvadariradAza::LoadFunction(const IniFile& file, std::string_view section,
                                     const FunctionControls& function, int& target) {
    const SwitchSettings settings = ReadSwitchSettings(file, section);
    target = settings.addressKind;
    EnableTargetLists(function, target);
    function.device->setCurrentIndex(settings.deviceIndex);
    function.group->setCurrentIndex(settings.groupIndex);
    function.mode->setEnabled(true);
    const int mode = settings.modeIndex;
    function.mode->setCurrentIndex(mode);
    // Only a scene mode takes its scene; other modes leave the scene list as it was.
    const auto code = ModeOfIndex(mode, function.listOffset);
    if (code && FillSceneListForMode(function.scene, static_cast<int>(*code), m_nLanguage)) {
        function.scene->setCurrentIndex(settings.sceneIndex);
        function.scene->setEnabled(true);
    }
    return mode;
}

bool VER36UvadariradAza::OpenConfigFile(const QString& path) {
    OpenError error;
    const auto file = tmv14::OpenConfigFile(LocalPath(path), error);
    if (!file) {
        // Zeros from a file that holds no settings would look like settings read.
        MessageBox::Show(this, MessageBox::Icon::Error,
                         LoadLangString(IDS_BOX_TITLE, m_strLangModule),
                         LoadLangString(IDS_OPEN_FAILED, m_strLangModule).arg(path) +
                             QLatin1Char('\n') + OpenFailureText(error, m_strLangModule));
        return false;
    }
    const int mode1 = LoadFunction(*file, ConfigKey::Function1, Function1(), m_nTarget1);
    if (!IsTwoButtonMode(mode1)) {  // Function 1's index is its code
        m_stStateFunction2->setPixmap(m_hIconPowerOn);
        EnableTargetRadios2(true);
    }
    LoadFunction(*file, ConfigKey::Function2, Function2(), m_nTarget2);
    UpdateData(false);
    DescribeControls();
    RememberFile(path);
    return true;
}

void VER36UvadariradAza::OnOpenConfig() {
    const auto path =
        FileDialog::Ask(this, ConfigFileRequest(FileDialog::Kind::Open, m_strLangModule));
    if (path) {
        OpenConfigFile(*path);  // a refused file leaves even the radios as they were
        return;
    }
    UpdateData(false);
}

void VER36UvadariradAza::OpenRecentFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        MessageBox::Show(this, MessageBox::Icon::Warning,
                         LoadLangString(IDS_BOX_TITLE, m_strLangModule),
                         LoadLangString(IDS_RECENT_FILE_MISSING, m_strLangModule).arg(path));
        RecentFiles::Remove(path);
        ShowMenu();
        return;
    }
    OpenConfigFile(path);
}

void VER36UvadariradAza::RememberFile(const QString& path) {
    RecentFiles::Add(path);
    ShowMenu();
}

void VER36UvadariradAza::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedFile(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

void VER36UvadariradAza::dropEvent(QDropEvent* event) {
    if (const auto path = DroppedFile(*event->mimeData())) {
        event->acceptProposedAction();
        OpenConfigFile(*path);
    }
}

}  // namespace tmv14

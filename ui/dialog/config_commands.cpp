// Save Config and Open Config: the dialog's selections in a .cfg file.
#include <QFile>
#include <QLabel>

#include "model/config_file.h"
#include "ui/dialog/function_controls.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"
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
    }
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

void VER36UvadariradAza::OnOpenConfig() {
    if (const auto path =
            FileDialog::Ask(this, ConfigFileRequest(FileDialog::Kind::Open, m_strLangModule))) {
        // A file that cannot be read loads like a missing one: every key reads 0.
        const IniFile file(ReadConfigText(LocalPath(*path)).value_or(std::string()));
        const int mode1 = LoadFunction(file, ConfigKey::Function1, Function1(), m_nTarget1);
        if (!IsTwoButtonMode(mode1)) {  // Function 1's index is its code
            m_stStateFunction2->setPixmap(m_hIconPowerOn);
            EnableTargetRadios2(true);
        }
        LoadFunction(file, ConfigKey::Function2, Function2(), m_nTarget2);
    }
    UpdateData(false);
}

}  // namespace tmv14

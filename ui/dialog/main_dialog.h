#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/adapter.h"
#include "link/connection_options.h"
#include "link/transactions.h"
#include "model/register_codec.h"
#include "ui/widgets/message_box.h"

class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace tmv14 {

class Announcer;
class DeviceChangeSource;
class IniFile;
struct FunctionControls;

// The main dialog: both switch functions, the connection to the gateway, files and languages.
// All working state lives here and in the controls; every handler runs on the UI thread.
// The system's own name, as its builders named this dialog class; kept so their notes still match.
class VER36UvadariradAza : public QDialog {
    Q_OBJECT

public:
    // `adapter` and `deviceChanges` must outlive the dialog.
    VER36UvadariradAza(Adapter& adapter, DeviceChangeSource& deviceChanges);

    // Exchanges the radio groups with m_nTarget1 and m_nTarget2: controls to members when
    // `saveAndValidate` is true, members to controls otherwise.
    bool UpdateData(bool saveAndValidate = true);

    // The control with a template id, or nullptr.
    QWidget* GetDlgItem(int id) const;

    // Loads the configuration file at `path` as Open Config does, and lists it among the recent
    // files. A file that cannot be read or holds no settings is refused with a box naming it and
    // why, and the dialog stays as it was; returns whether it loaded.
    bool OpenConfigFile(const QString& path);

    // What the command line chose: the addresses Connect probes (every one unless set) and, on a
    // Linux I2C bus, the bus and whether the gateway's address was named.
    void SetConnection(const ConnectionChoice& connection);

    // The session's state and the images the state icons show; tests read them to check what the
    // dialog holds after a user's action. m_nTarget1 / m_nTarget2 are UpdateData's other side.
    AdapterHandle m_hAdapter = nullptr;
    std::optional<I2cAddress> m_gatewayAddr;
    QPixmap m_hIconOk;
    QPixmap m_hIconFail;
    QPixmap m_hIconWarn;
    QPixmap m_hIconPowerOn;
    QPixmap m_hIconPowerOff;
    int m_nTarget1 = 0;
    int m_nTarget2 = 0;
    int m_nLanguage = 0;
    QString m_strLangModule;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A local file dropped on the window is opened as Open Config opens it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using Handler = void (VER36UvadariradAza::*)();
    struct MessageMapEntry;
    static const MessageMapEntry MessageMap[];

    template <typename Control>
    Control* DlgItem(int id) const {
        return static_cast<Control*>(GetDlgItem(id));
    }

    // The four lists of Function 1 and of Function 2.
    FunctionControls Function1() const;
    FunctionControls Function2() const;

    // UpdateData's work: the radio groups to m_nTarget1 / m_nTarget2, or back.
    void DoDataExchange(bool saveAndValidate);
    // Connects every control and menu command of MessageMap to its handler.
    void BindMessageMap();
    // The state before Connect: the locale's language, filled lists, both targets All, the
    // images loaded, the labels' font chosen and the focus on Connect.
    void OnInitDialog();
    // Runs the handler of a menu command of either language's menu, then names the controls
    // anew; other ids do nothing.
    void OnCommand(int commandId);
    // Takes the controls into the members and ends the dialog with OK.
    void OnOK();
    // A modal box owned by the dialog, its texts in the current language.
    MessageBox::Answer ShowBox(MessageBox::Icon icon, unsigned textId, unsigned titleId);

    // Control rules.
    // Refills `list` with "<prefix> n" for n from `first` to LastSceneNumber and selects the first.
    void FillSceneList(QComboBox* list, int first, std::string_view prefix);
    // Refills `list` for a scene mode `code` with the prefix of `language`; false (and nothing
    // refilled) for other codes.
    bool FillSceneListForMode(QComboBox* list, int code, int language);
    // Turns Function 2's three target radios on or off.
    void EnableTargetRadios2(bool enabled);
    // Function 2 unavailable (a two-button Function 1): its radios and lists off, the power-off
    // icon shown.
    void DisableFunction2();
    // Function 2 available again: the power-on icon, its radios and its mode list on.
    void EnableFunction2();
    // The handlers of the radio buttons and mode lists: each enables the lists its choice uses;
    // a two-button mode of Function 1 turns Function 2 off, a scene mode fills its scene list.
    void OnTargetAll1();
    void OnTargetSingle1();
    void OnTargetGroup1();
    void OnTargetAll2();
    void OnTargetSingle2();
    void OnTargetGroup2();
    void OnModeChanged1();
    void OnModeChanged2();

    // Localization.
    // Switches every text, list and the menu to the language module `moduleName`.
    void ApplyLanguage(QString moduleName);
    void OnLanguageGerman();
    void OnLanguageEnglish();
    // A new menu bar holding the menu `menuId` (IDR_MENU_EN or IDR_MENU_DE), the recent files
    // in its File menu.
    QMenuBar* LoadMenu(int menuId);
    // Puts the menu of the current language, with today's recent files, in place of the old.
    void ShowMenu();
    // The recent files' entries, numbered, each opening its file.
    void AddRecentFiles(QMenu* menu);

    void OnAbout();
    // Names the icons' states and the buttons' actions in the current language.
    void DescribeControls();
    // What the USB-Dongle or DALI-Gateway icon shows, as "USB-Dongle: OK".
    QString ConnectionIconName(const QLabel* icon) const;
    // Whether a function is available, as "Function 2: unavailable".
    QString FunctionIconName(int frame, bool available) const;
    bool Function2Available() const;
    // Both connection icons' names, for a screen reader after Connect and Disconnect.
    QString ConnectionStateText() const;

    // The adapter session: from Connect to Disconnect, closing or a lost adapter.
    void OnConnect();
    void OnDisconnect();
    void OnClose();
    void OnExit();
    void OnDeviceChange();

    // Write and Read.
    // The functions as the controls and m_nTarget1 / m_nTarget2 hold them.
    GatewayConfig ConfigFromControls() const;
    void OnWrite();
    // On a shared bus, a text naming the device found and the bus.
    QString FoundDeviceText(unsigned textId) const;
    // Whether the user agrees to write to the device found.
    bool WriteConfirmed();
    void OnRead();
    // Shows what a read register block selects, keeping what the bytes do not determine.
    void ApplyRegisterBlock(const RegisterBlock& block);

    // Configuration files.
    void OnSaveConfig();
    void OnOpenConfig();
    // Opens a file of the recent list; one that is gone is taken off it, with a word.
    void OpenRecentFile(const QString& path);
    // Lists `path` first among the recent files.
    void RememberFile(const QString& path);
    // Loads one function's keys into its controls and `target`; returns the mode read.
    int LoadFunction(const IniFile& file, std::string_view section,
                     const FunctionControls& function, int& target);

    // The controls and resources the handlers of every subsystem share.
    QIcon m_hIcon;
    AdapterHandle m_hAdapterCheck = nullptr;
    QComboBox* m_cbGroup1 = nullptr;
    QComboBox* m_cbGroup2 = nullptr;
    QComboBox* m_cbMode1 = nullptr;
    QComboBox* m_cbMode2 = nullptr;
    QComboBox* m_cbScene1 = nullptr;
    QComboBox* m_cbScene2 = nullptr;
    QComboBox* m_cbDevice1 = nullptr;
    QComboBox* m_cbDevice2 = nullptr;
    QPushButton* m_btnWrite = nullptr;
    QPushButton* m_btnRead = nullptr;
    QFont m_fontLabels;
    QLabel* m_stStateDongle = nullptr;
    QLabel* m_stStateGateway = nullptr;
    QLabel* m_stStateFunction2 = nullptr;
    QRadioButton* m_rbTargetAll1 = nullptr;
    QRadioButton* m_rbTargetAll2 = nullptr;
    QPushButton* m_btnConnect = nullptr;

    Adapter& adapter_;
    ScanRange scanRange_{};
    // On a shared bus without a named address: where the scan found a device, which may not be
    // the gateway, and whether the user agreed to write to it.
    std::optional<std::string> sharedBus_;
    WriteConsent writeConsent_;
    QWidget* content_ = nullptr;
    QWidget* powerFunction1_ = nullptr;  // the fixed power icon of Function 1
    QMenuBar* menu_ = nullptr;
    // Tells a screen reader what a command did where the screen shows it only by an image or a
    // changed list.
    Announcer* announcer_ = nullptr;
};

}  // namespace tmv14

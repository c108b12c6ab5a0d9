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
class QMenuBar;
class QPushButton;
class QRadioButton;

namespace tmv14 {

class DeviceChangeSource;
class IniFile;
struct FunctionControls;

// The main dialog: both switch functions, the connection to the gateway, files and languages.
// All working state lives here and in the controls; every handler runs on the UI thread.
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

    // What the command line chose: the addresses Connect probes (every one unless set) and, on a
    // Linux I2C bus, the bus and whether the gateway's address was named.
    void SetConnection(const ConnectionChoice& connection);

    // Members shared by the handlers of every subsystem.
    QIcon m_hIcon;
    AdapterHandle m_hAdapter = nullptr;
    AdapterHandle m_hAdapterCheck = nullptr;
    std::uint8_t m_gatewayAddr = 0;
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
    QPixmap m_hIconOk;
    QPixmap m_hIconFail;
    QPixmap m_hIconWarn;
    QPixmap m_hIconPowerOn;
    QPixmap m_hIconPowerOff;
    QRadioButton* m_rbTargetAll1 = nullptr;
    int m_nTarget1 = 0;
    QRadioButton* m_rbTargetAll2 = nullptr;
    int m_nTarget2 = 0;
    QPushButton* m_btnConnect = nullptr;
    int m_nLanguage = 0;
    QString m_strLangModule;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using Handler = void (VER36UvadariradAza::*)();
    struct MessageMapEntry;
    static const MessageMapEntry MessageMap[];

    template <typename Control>
    Control* DlgItem(int id) const {
        return static_cast<Control*>(GetDlgItem(id));
    }

    void DoDataExchange(bool saveAndValidate);
    void BindMessageMap();
    void OnInitDialog();
    void OnCommand(int commandId);
    void OnOK();
    // A modal box owned by the dialog, its texts in the current language.
    MessageBox::Answer ShowBox(MessageBox::Icon icon, unsigned textId, unsigned titleId);

    // Control rules.
    void FillSceneList(QComboBox* list, int first, std::string_view prefix);
    // Refills `list` for a scene mode `code` with the prefix of `language`; false (and nothing
    // refilled) for other codes.
    bool FillSceneListForMode(QComboBox* list, int code, int language);
    void EnableTargetRadios2(bool enabled);
    void DisableFunction2();
    void EnableFunction2();
    void OnTargetAll1();
    void OnTargetSingle1();
    void OnTargetGroup1();
    void OnTargetAll2();
    void OnTargetSingle2();
    void OnTargetGroup2();
    void OnModeChanged1();
    void OnModeChanged2();

    // Localization.
    void ApplyLanguage(QString moduleName);
    void OnLanguageGerman();
    void OnLanguageEnglish();
    QMenuBar* LoadMenu(int menuId);

    void OnAbout();
    // Names the icons' states and the buttons' actions in the current language.
    void DescribeControls();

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
    // Whether the user agrees to write to the device found on a shared bus; asked once for each.
    bool WriteConfirmed();
    void OnRead();
    void ApplyRegisterBlock(const RegisterBlock& block);

    // Configuration files.
    void OnSaveConfig();
    void OnOpenConfig();
    // Loads one function's keys into its controls and `target`; returns the mode read.
    int LoadFunction(const IniFile& file, std::string_view section,
                     const FunctionControls& function, int& target);

    Adapter& adapter_;
    ScanRange scanRange_{};
    // On a shared bus without a named address: where the scan found a device, which may not be
    // the gateway, and the address byte the user agreed to write to.
    std::optional<std::string> sharedBus_;
    std::uint8_t confirmedGateway_ = 0;
    QWidget* content_ = nullptr;
    QWidget* powerFunction1_ = nullptr;  // the fixed power icon of Function 1
    QMenuBar* menu_ = nullptr;
};

}  // namespace tmv14

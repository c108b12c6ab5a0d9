/*
 * Builds the main dialog from a table of controls and routes user actions to its handlers through
 * a second table, MessageMap. The constructor creates the widgets, looks up those the handlers
 * need, groups the radio buttons, connects the events and finally calls OnInitDialog to set the
 * starting state. Button clicks and list choices reach their handlers through signals, menu items
 * through OnCommand; both ways end in DescribeControls, so the accessible names follow the state.
 * The chosen targets live both in the radio buttons and in m_nTarget1 and m_nTarget2, and
 * UpdateData copies them in one direction or the other.
 */
#include "ui/dialog/main_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "model/language.h"
#include "ui/device_change.h"
#include "ui/ids.h"
#include "ui/images.h"
#include "ui/localization.h"
#include "ui/widgets/about_dialog.h"
#include "ui/widgets/accessible_widgets.h"
#include "ui/widgets/dialog_template.h"

namespace tmv14 {
namespace {

using enum ControlKind;
using namespace ControlFlag;

// Width and height are in the dialog units of the template's coordinates, not in pixels; the
// constructor converts them. Controls must stay inside: Write ends at 349 + 74 = 423 across and
// 211 + 23 = 234 down, within 431 by 241.
constexpr int MainWidth = 431;
constexpr int MainHeight = 241;
// In pixels, unlike the two sizes above: LabelFont compares it directly with font metrics.
constexpr int LabelFontCellHeight = 22;

// The main dialog's template, in tab order.
constexpr std::array<ControlTemplate, 38> MainTemplate{{
    {IDC_CONNECT, "IDC_CONNECT", PushButton, "Connect", 0, 13, 20, 74, 17, TabStop},
    {IDC_FRAME_FUNCTION1, "IDC_FRAME_FUNCTION1", GroupBox, "Function 1", 0, 7, 65, 201, 143, 0},
    {IDC_FRAME_FUNCTION2, "IDC_FRAME_FUNCTION2", GroupBox, "Function 2", 0, 220, 65, 201, 143, 0},
    {IDC_MODE1, "IDC_MODE1", DropDownList, nullptr, 0, 71, 105, 130, 30, TabStop},
    {IDC_MODE2, "IDC_MODE2", DropDownList, nullptr, 0, 284, 105, 131, 30, TabStop | Disabled},
    {IDC_LABEL_MODE1, "IDC_LABEL_MODE1", StaticLeft, "Mode:", 0, 15, 105, 51, 12, StartsGroup},
    {IDC_LABEL_SCENE1, "IDC_LABEL_SCENE1", StaticLeft, "Scene:", 0, 15, 123, 51, 12, StartsGroup},
    {IDC_SCENE1, "IDC_SCENE1", DropDownList, nullptr, 0, 71, 123, 66, 30, TabStop | Disabled},
    {IDC_SCENE2, "IDC_SCENE2", DropDownList, nullptr, 0, 284, 123, 66, 30, TabStop | Disabled},
    {IDC_DEVICE1, "IDC_DEVICE1", DropDownList, nullptr, 0, 87, 173, 58, 30, TabStop | Disabled},
    {IDC_DEVICE2, "IDC_DEVICE2", DropDownList, nullptr, 0, 303, 173, 58, 30, TabStop | Disabled},
    {IDC_LABEL_DEVICES1, "IDC_LABEL_DEVICES1", StaticLeft, "Devices:", 0, 15, 140, 51, 12,
     StartsGroup},
    {IDC_GROUP1, "IDC_GROUP1", DropDownList, nullptr, 0, 87, 187, 58, 30, TabStop | Disabled},
    {IDC_GROUP2, "IDC_GROUP2", DropDownList, nullptr, 0, 303, 187, 58, 30, TabStop | Disabled},
    {IDC_LABEL_MODE2, "IDC_LABEL_MODE2", StaticLeft, "Mode:", 0, 228, 105, 51, 12, StartsGroup},
    {IDC_LABEL_SCENE2, "IDC_LABEL_SCENE2", StaticLeft, "Scene:", 0, 228, 123, 51, 12, StartsGroup},
    {IDC_LABEL_DEVICES2, "IDC_LABEL_DEVICES2", StaticLeft, "Devices:", 0, 228, 140, 51, 12,
     StartsGroup},
    {IDC_WRITE, "IDC_WRITE", PushButton, "Write", 0, 349, 211, 74, 23, TabStop | Disabled},
    {IDC_FRAME_DEVICES, "IDC_FRAME_DEVICES", GroupBox, "Devices", 0, 7, 7, 201, 55, 0},
    {IDC_LABEL_DONGLE, "IDC_LABEL_DONGLE", StaticRight, "USB-Dongle:", 0, 90, 14, 85, 19,
     StartsGroup},
    {IDC_LABEL_GATEWAY, "IDC_LABEL_GATEWAY", StaticRight, "DALI-Gateway:", 0, 90, 39, 85, 19,
     StartsGroup},
    {IDC_READ, "IDC_READ", PushButton, "Read", 0, 275, 211, 74, 23, TabStop | Disabled},
    {IDC_TARGET_ALL1, "IDC_TARGET_ALL1", AutoRadio, "All", 0, 15, 158, 60, 10, StartsGroup},
    {IDC_TARGET_SINGLE1, "IDC_TARGET_SINGLE1", AutoRadio, "Single", 0, 15, 173, 60, 10, 0},
    {IDC_TARGET_GROUP1, "IDC_TARGET_GROUP1", AutoRadio, "Group", 0, 15, 187, 60, 10, 0},
    {IDC_TARGET_ALL2, "IDC_TARGET_ALL2", AutoRadio, "All", 0, 228, 158, 60, 10,
     StartsGroup | Disabled},
    {IDC_TARGET_SINGLE2, "IDC_TARGET_SINGLE2", AutoRadio, "Single", 0, 228, 173, 60, 10, Disabled},
    {IDC_TARGET_GROUP2, "IDC_TARGET_GROUP2", AutoRadio, "Group", 0, 228, 187, 60, 10, Disabled},
    {IDC_STATE_DONGLE, "IDC_STATE_DONGLE", IconStatic, nullptr, IDI_STATE_FAIL, 184, 14, 20, 20, 0},
    {IDC_STATE_GATEWAY, "IDC_STATE_GATEWAY", IconStatic, nullptr, IDI_STATE_FAIL, 184, 39, 20, 20,
     0},
    {-1, nullptr, IconStatic, nullptr, IDI_POWER_ON, 100, 73, 20, 20, 0},
    {IDC_STATE_FUNCTION2, "IDC_STATE_FUNCTION2", IconStatic, nullptr, IDI_POWER_OFF, 310, 73, 20,
     20, 0},
    {-1, nullptr, BitmapStatic, nullptr, IDB_DEVICE_LOGO, 248, 9, 173, 49, 0},
    {-1, nullptr, EtchedLine, nullptr, 0, 9, 99, 199, 1, 0},
    {-1, nullptr, EtchedLine, nullptr, 0, 9, 154, 198, 1, 0},
    {-1, nullptr, EtchedLine, nullptr, 0, 222, 99, 199, 1, 0},
    {-1, nullptr, EtchedLine, nullptr, 0, 222, 154, 198, 1, 0},
    {IDC_DISCONNECT, "IDC_DISCONNECT", PushButton, "Disconnect", 0, 13, 39, 74, 17,
     TabStop | Disabled},
}};

// Tab goes in reading order: the connection, each function from its mode to its scene, then the
// commands. A radio group is one stop, its checked button.
constexpr int TabOrder[] = {
    IDC_CONNECT,        IDC_MODE1,         IDC_TARGET_ALL1, IDC_TARGET_SINGLE1, IDC_TARGET_GROUP1,
    IDC_DEVICE1,        IDC_GROUP1,        IDC_SCENE1,      IDC_MODE2,          IDC_TARGET_ALL2,
    IDC_TARGET_SINGLE2, IDC_TARGET_GROUP2, IDC_DEVICE2,     IDC_GROUP2,         IDC_SCENE2,
    IDC_WRITE,          IDC_READ,          IDC_DISCONNECT,
};

// A bold face of the dialog's family whose cell is at most `cellHeight` pixels high and whose
// text fits each label: faces wider than the one the layout was drawn for must not clip. Faces of
// one family are about as high for their size as the dialog's own, so the search starts at that
// proportion: each size tried loads a face, two are usually enough.
QFont LabelFont(const QFont& dialogFont, int cellHeight, std::initializer_list<QLabel*> labels) {
    // The search stops here and takes this size even if the texts still do not fit.
    constexpr int SmallestSize = 2;
    QFont font(dialogFont.family());
    font.setBold(true);
    // Trying a size changes `font` itself, so after a failed try it holds the rejected size until
    // the final setPixelSize. A size passes only if its height and the text of every label fit.
    auto fits = [&](int size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        return metrics.height() <= cellHeight && std::ranges::all_of(labels, [&](QLabel* label) {
                   return metrics.horizontalAdvance(label->text()) <= label->width();
               });
    };
    // Kept at 1 or more because it is the divisor below.
    const int dialogCell = std::max(1, QFontMetrics(dialogFont).height());
    // Scales the dialog font's proportion of size to cell up to the wanted cell. With a dialog
    // font of 13 pixels in a cell of 16 and a cellHeight of 22, the start is 22 * 13 / 16 = 17,
    // rounded down. The clamp needs cellHeight to be at least SmallestSize.
    int size = std::clamp(cellHeight * QFontInfo(dialogFont).pixelSize() / dialogCell, SmallestSize,
                          cellHeight);
    // A start that fits grows until the next size fails or cellHeight is reached, so `size` is
    // always one that passed.
    if (fits(size)) {
        while (size < cellHeight && fits(size + 1)) {
            ++size;
        }
    } else {
        // The decrement happens inside the test: from a failed 17 the next try is 16, and the loop
        // ends on the first size that fits or on SmallestSize.
        while (size > SmallestSize && !fits(--size)) {
        }
    }
    font.setPixelSize(size);
    return font;
}

}  // namespace

// One row of the table that binds events to handlers. For commands `id` is the one in the English
// menu, so a single row serves both languages; for controls `id` is the template id and germanId
// stays 0.
struct VER36UvadariradAza::MessageMapEntry {
    enum class Event { Clicked, SelChange, Command };
    Event event;
    int id;
    int germanId;  // commands only: the id of the same command in the German menu
    Handler handler;
};

// The dialog's bindings, in the order of its message map.
const VER36UvadariradAza::MessageMapEntry VER36UvadariradAza::MessageMap[] = {
    {MessageMapEntry::Event::Clicked, IDC_CONNECT, 0, &VER36UvadariradAza::OnConnect},
    {MessageMapEntry::Event::Clicked, IDC_WRITE, 0, &VER36UvadariradAza::OnWrite},
    {MessageMapEntry::Event::SelChange, IDC_MODE1, 0, &VER36UvadariradAza::OnModeChanged1},
    {MessageMapEntry::Event::SelChange, IDC_MODE2, 0, &VER36UvadariradAza::OnModeChanged2},
    {MessageMapEntry::Event::Clicked, IDC_READ, 0, &VER36UvadariradAza::OnRead},
    {MessageMapEntry::Event::Command, ID_FILE_EXIT_EN, ID_FILE_EXIT_DE,
     &VER36UvadariradAza::OnExit},
    {MessageMapEntry::Event::Command, ID_FILE_OPENCONFIG_EN, ID_FILE_OPENCONFIG_DE,
     &VER36UvadariradAza::OnOpenConfig},
    {MessageMapEntry::Event::Command, ID_FILE_SAVECONFIG_EN, ID_FILE_SAVECONFIG_DE,
     &VER36UvadariradAza::OnSaveConfig},
    {MessageMapEntry::Event::Clicked, IDC_TARGET_SINGLE1, 0, &VER36UvadariradAza::OnTargetSingle1},
    {MessageMapEntry::Event::Clicked, IDC_TARGET_GROUP1, 0, &VER36UvadariradAza::OnTargetGroup1},
    {MessageMapEntry::Event::Clicked, IDC_TARGET_ALL1, 0, &VER36UvadariradAza::OnTargetAll1},
    {MessageMapEntry::Event::Clicked, IDC_TARGET_ALL2, 0, &VER36UvadariradAza::OnTargetAll2},
    {MessageMapEntry::Event::Clicked, IDC_TARGET_SINGLE2, 0, &VER36UvadariradAza::OnTargetSingle2},
    {MessageMapEntry::Event::Clicked, IDC_TARGET_GROUP2, 0, &VER36UvadariradAza::OnTargetGroup2},
    {MessageMapEntry::Event::Command, ID_HELP_ABOUT_EN, ID_HELP_ABOUT_DE,
     &VER36UvadariradAza::OnAbout},
    {MessageMapEntry::Event::Command, ID_LANGUAGE_GERMAN_EN, ID_LANGUAGE_GERMAN_DE,
     &VER36UvadariradAza::OnLanguageGerman},
    {MessageMapEntry::Event::Command, ID_LANGUAGE_ENGLISH_EN, ID_LANGUAGE_ENGLISH_DE,
     &VER36UvadariradAza::OnLanguageEnglish},
    {MessageMapEntry::Event::Clicked, IDC_DISCONNECT, 0, &VER36UvadariradAza::OnDisconnect},
};

// The steps build on each other: lookups need the created controls, and OnInitDialog needs the
// looked-up members and the button groups, so it comes last.
VER36UvadariradAza::VER36UvadariradAza(Adapter& adapter, DeviceChangeSource& deviceChanges)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_hIcon(LoadApplicationIcon()),
      adapter_(adapter) {
    setWindowTitle(QStringLiteral("TMV14 Vorozuzeviza"));
    const DialogUnits units(font());
    content_ = new QWidget(this);
    content_->setFixedSize(units.ToPixels(0, 0, MainWidth, MainHeight).size());
    const std::vector<QWidget*> controls = CreateControls(MainTemplate, content_, units);
    // This icon has id -1 and no name in the template, so GetDlgItem cannot find it. Its position
    // in the template serves as index into `controls`, which requires one widget per entry in the
    // same order and an entry with IDI_POWER_ON; the first such entry is taken.
    powerFunction1_ =
        controls[std::ranges::find(MainTemplate, IDI_POWER_ON, &ControlTemplate::image) -
                 MainTemplate.begin()];

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Keeps the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content_);

    // The members that name controls, looked up once here.
    m_cbGroup1 = DlgItem<QComboBox>(IDC_GROUP1);
    m_cbGroup2 = DlgItem<QComboBox>(IDC_GROUP2);
    m_cbMode1 = DlgItem<QComboBox>(IDC_MODE1);
    m_cbMode2 = DlgItem<QComboBox>(IDC_MODE2);
    m_cbScene1 = DlgItem<QComboBox>(IDC_SCENE1);
    m_cbScene2 = DlgItem<QComboBox>(IDC_SCENE2);
    m_cbDevice1 = DlgItem<QComboBox>(IDC_DEVICE1);
    m_cbDevice2 = DlgItem<QComboBox>(IDC_DEVICE2);
    // DlgItem casts without checking, so the type named in each of these lines must agree with the
    // control kind the template gives that id.
    m_btnWrite = DlgItem<QPushButton>(IDC_WRITE);
    m_btnRead = DlgItem<QPushButton>(IDC_READ);
    m_rbTargetAll1 = DlgItem<QRadioButton>(IDC_TARGET_ALL1);
    m_stStateDongle = DlgItem<QLabel>(IDC_STATE_DONGLE);
    m_stStateGateway = DlgItem<QLabel>(IDC_STATE_GATEWAY);
    m_rbTargetAll2 = DlgItem<QRadioButton>(IDC_TARGET_ALL2);
    m_stStateFunction2 = DlgItem<QLabel>(IDC_STATE_FUNCTION2);
    m_btnConnect = DlgItem<QPushButton>(IDC_CONNECT);

    // Radio buttons are exclusive among all siblings unless grouped.
    for (int firstId : {IDC_TARGET_ALL1, IDC_TARGET_ALL2}) {
        // DoDataExchange reaches these groups through the first radio button's group(), so they
        // must exist before OnInitDialog calls UpdateData.
        auto* group = new QButtonGroup(this);
        for (int id : RadioGroup(MainTemplate, firstId)) {
            group->addButton(DlgItem<QRadioButton>(id));
        }
    }

    // Each call links one neighbouring pair, so the loop starts at the second entry: 18 stops need
    // 17 links.
    for (std::size_t i = 1; i < std::size(TabOrder); ++i) {
        setTabOrder(GetDlgItem(TabOrder[i - 1]), GetDlgItem(TabOrder[i]));
    }

    announcer_ = new Announcer(this);

    setAcceptDrops(true);
    BindMessageMap();
    connect(&deviceChanges, &DeviceChangeSource::deviceChanged, this,
            &VER36UvadariradAza::OnDeviceChange);
    OnInitDialog();
}

// Goes from id to template name to the direct child of content_ with that object name. Unnamed
// entries, the ones with id -1, are passed over, so asking for -1 gives nullptr.
QWidget* VER36UvadariradAza::GetDlgItem(int id) const {
    for (const ControlTemplate& control : MainTemplate) {
        if (control.id == id && control.name) {
            return content_->findChild<QWidget*>(QString::fromLatin1(control.name),
                                                 Qt::FindDirectChildrenOnly);
        }
    }
    return nullptr;
}

void VER36UvadariradAza::BindMessageMap() {
    for (const MessageMapEntry& entry : MessageMap) {
        const Handler handler = entry.handler;
        // The handler runs first, so DescribeControls names the state it has left behind.
        auto run = [this, handler] {
            (this->*handler)();
            DescribeControls();
        };
        switch (entry.event) {
            case MessageMapEntry::Event::Clicked:
                connect(DlgItem<QAbstractButton>(entry.id), &QAbstractButton::clicked, this, run);
                break;
            case MessageMapEntry::Event::SelChange:
                // activated is emitted only when the user picks an item, not by clear, addItem or
                // setCurrentIndex. Code can therefore refill and reselect the lists without
                // starting a mode handler.
                connect(DlgItem<QComboBox>(entry.id), &QComboBox::activated, this, run);
                break;
            case MessageMapEntry::Event::Command:
                break;  // menu actions arrive through OnCommand
        }
    }
}

// Accepts the id of either menu and stops at the first match. Testing the event kind first keeps
// control rows out, whose germanId of 0 is no command.
void VER36UvadariradAza::OnCommand(int commandId) {
    for (const MessageMapEntry& entry : MessageMap) {
        if (entry.event == MessageMapEntry::Event::Command &&
            (entry.id == commandId || entry.germanId == commandId)) {
            (this->*entry.handler)();
            DescribeControls();
            return;
        }
    }
}

// The result is true in both directions; nothing in the exchange can reject a value.
bool VER36UvadariradAza::UpdateData(bool saveAndValidate) {
    DoDataExchange(saveAndValidate);
    return true;
}

// One lambda serves both functions. A target is stored as the position of the checked button in
// the id list from RadioGroup, so the order of the radio buttons in the template decides what the
// number means.
void VER36UvadariradAza::DoDataExchange(bool saveAndValidate) {
    auto exchangeRadio = [&](int firstId, int& value) {
        const std::vector<int> radios = RadioGroup(MainTemplate, firstId);
        if (saveAndValidate) {
            // Stays -1 if no button of the group is checked.
            value = -1;
            for (std::size_t i = 0; i < radios.size(); ++i) {
                if (DlgItem<QRadioButton>(radios[i])->isChecked()) {
                    value = static_cast<int>(i);
                }
            }
            return;
        }
        // Exclusivity would keep one button on; a value outside the group turns all off.
        QButtonGroup* group = DlgItem<QRadioButton>(firstId)->group();
        // Exclusivity is off only while the buttons are set and comes back on afterwards, so that
        // the user's clicks again clear the other buttons. A value of -1, for instance, matches no
        // position and leaves the whole group off.
        group->setExclusive(false);
        for (std::size_t i = 0; i < radios.size(); ++i) {
            SetRadioByProgram(DlgItem<QRadioButton>(radios[i]), static_cast<int>(i) == value);
        }
        group->setExclusive(true);
    };
    exchangeRadio(IDC_TARGET_ALL1, m_nTarget1);
    exchangeRadio(IDC_TARGET_ALL2, m_nTarget2);
}

// The order matters: the language comes before the selections, because ApplyLanguage fills the
// mode lists, and the label font comes after the controls have their sizes.
void VER36UvadariradAza::OnInitDialog() {
    UpdateData(false);
    setWindowIcon(m_hIcon);

    // QLocale().name() has the form language_COUNTRY, such as de_DE. Whatever StartLanguage
    // returns other than LanguageGerman leads to English.
    const bool german = StartLanguage(QLocale().name().toStdString()) == LanguageGerman;
    m_strLangModule = QString::fromLatin1(german ? GermanModule : EnglishModule);
    m_nLanguage = german ? LanguageGerman : LanguageEnglish;
    // The lists are empty at this point, so the positions it saves and restores are -1; the loop
    // over all eight lists below makes the first selection.
    ApplyLanguage(m_strLangModule);

    for (int group = 0; group < GroupCount; ++group) {
        // Numbers are added from 0 upwards without gaps, so in the group and device lists an
        // item's index equals the number it shows.
        m_cbGroup1->addItem(QString::number(group));
        m_cbGroup2->addItem(QString::number(group));
    }
    for (int device = 0; device < DeviceCount; ++device) {
        m_cbDevice1->addItem(QString::number(device));
        m_cbDevice2->addItem(QString::number(device));
    }
    for (QComboBox* list : {m_cbGroup1, m_cbDevice1, m_cbMode1, m_cbScene1, m_cbGroup2, m_cbDevice2,
                            m_cbMode2, m_cbScene2}) {
        // On a list that is still empty this selects nothing, and the index stays -1.
        list->setCurrentIndex(0);
    }
    // These four carry the Disabled flag in the template too, as do the device lists and the
    // second mode list. The first mode list is the only one without it.
    for (QComboBox* list : {m_cbGroup1, m_cbScene1, m_cbGroup2, m_cbScene2}) {
        list->setEnabled(false);
    }
    // Agrees with m_nTarget1 and m_nTarget2, which start at 0, the position of All in each group.
    SetRadioByProgram(m_rbTargetAll1, true);
    SetRadioByProgram(m_rbTargetAll2, true);

    m_hIconOk = LoadImage(IDI_STATE_OK);
    m_hIconFail = LoadImage(IDI_STATE_FAIL);
    m_hIconWarn = LoadImage(IDI_STATE_WARN);
    m_hIconPowerOff = LoadImage(IDI_POWER_OFF);
    m_hIconPowerOn = LoadImage(IDI_POWER_ON);

    auto* dongleLabel = DlgItem<QLabel>(IDC_LABEL_DONGLE);
    auto* gatewayLabel = DlgItem<QLabel>(IDC_LABEL_GATEWAY);
    // Both labels are measured together and share one font, so the longer text in proportion to
    // its label sets the size for both. The widths must be final by now, since LabelFont reads
    // them from the labels.
    m_fontLabels = LabelFont(font(), LabelFontCellHeight, {dongleLabel, gatewayLabel});
    dongleLabel->setFont(m_fontLabels);
    gatewayLabel->setFont(m_fontLabels);

    DescribeControls();
    m_btnConnect->setFocus();
}

// HandleEnterKey sees the key first, with the focused widget and OnOK as the action it may run.
// QDialog gets only what it declines, because QDialog itself would answer Enter by pressing a
// default button.
void VER36UvadariradAza::keyPressEvent(QKeyEvent* event) {
    if (!HandleEnterKey(*event, focusWidget(), [this] { OnOK(); })) {
        QDialog::keyPressEvent(event);  // Esc ends the dialog with Cancel
    }
}

// The radio buttons are read before accept() so that m_nTarget1 and m_nTarget2 hold the final
// choice when the dialog ends.
void VER36UvadariradAza::OnOK() {
    UpdateData(true);
    accept();
}

// The parameters come as text, then title, but MessageBox::Show takes the title first. Both ids
// are unsigned, so the compiler would not notice a swap.
MessageBox::Answer VER36UvadariradAza::ShowBox(MessageBox::Icon icon, unsigned textId,
                                               unsigned titleId) {
    return MessageBox::Show(this, icon, LoadLangString(titleId, m_strLangModule),
                            LoadLangString(textId, m_strLangModule));
}

// The texts are fetched at each opening and so follow the language chosen last. exec() returns
// only when the box is closed, which lets it live on the stack.
void VER36UvadariradAza::OnAbout() {
    auto text = [this](unsigned id) { return LoadLangString(id, m_strLangModule); };
    CAbout about(this, {text(IDS_ABOUT_TITLE), text(IDS_ADAPTER_RIGHTS_LINE),
                        text(IDS_DEVICE_LOGO_NAME), text(IDS_ADAPTER_LOGO_NAME)});
    about.exec();
}

}  // namespace tmv14

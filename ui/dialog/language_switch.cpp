// Language switching: control texts, mode lists and the menu of the chosen language.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>

#include "model/language.h"
#include "model/switch_settings.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"
#include "ui/recent_files.h"

namespace tmv14 {
namespace {

// Ties a control's template id to the string that labels it. ApplyLanguage walks the table below
// on each switch, so a control gets translated text only by having a row there.
struct ControlText {
    int controlId;
    unsigned stringId;
};

// Both functions share strings such as IDS_ALL, so a string id may recur while each control id
// appears once. The dongle and gateway labels have no row: their text stays as the template gives
// it, and the font OnInitDialog measures for them still fits after a switch.
constexpr ControlText ControlTexts[] = {
    {IDC_FRAME_DEVICES, IDS_CONNECTION},
    {IDC_CONNECT, IDS_CONNECT},
    {IDC_DISCONNECT, IDS_DISCONNECT},
    {IDC_READ, IDS_READ},
    {IDC_WRITE, IDS_WRITE},
    {IDC_FRAME_FUNCTION1, IDS_FUNCTION1},
    {IDC_FRAME_FUNCTION2, IDS_FUNCTION2},
    {IDC_TARGET_ALL1, IDS_ALL},
    {IDC_TARGET_SINGLE1, IDS_SINGLE},
    {IDC_TARGET_GROUP1, IDS_GROUP},
    {IDC_LABEL_DEVICES1, IDS_DEVICES},
    {IDC_LABEL_MODE1, IDS_MODE},
    {IDC_LABEL_SCENE1, IDS_SCENE},
    {IDC_TARGET_ALL2, IDS_ALL},
    {IDC_TARGET_SINGLE2, IDS_SINGLE},
    {IDC_TARGET_GROUP2, IDS_GROUP},
    {IDC_LABEL_DEVICES2, IDS_DEVICES},
    {IDC_LABEL_MODE2, IDS_MODE},
    {IDC_LABEL_SCENE2, IDS_SCENE},
};

// A menu item; a null text is a separator, ID_FILE_RECENT the place of the recent files. The
// language items are one exclusive choice, the active language checked; Open, Save and About
// have the desktop's standard keys.
enum class Check { None, Off, On };

// The defaults let a separator or a plain item stop after its id. `command` is the same in both
// languages, while `id` differs between them except for ID_FILE_RECENT.
struct MenuItem {
    const char* text;
    const char* command;
    int id;
    Check check = Check::None;
    QKeySequence::StandardKey key = QKeySequence::UnknownKey;
};

// `name`, when set, is the accessible name of a popup whose title alone does not say what it
// holds.
struct MenuPopup {
    const char* title;
    std::initializer_list<MenuItem> items;
    const char* name = nullptr;
};

// An initializer_list only refers to its elements, so a copied Menu shares the arrays of the
// original and does not own them.
struct Menu {
    int id;
    std::initializer_list<MenuPopup> popups;
};

const Menu Menus[] = {
    {IDR_MENU_EN,
     {{"File",
       {{"Save Config", "ID_FILE_SAVECONFIG", ID_FILE_SAVECONFIG_EN, Check::None,
         QKeySequence::Save},
        {"Open Config", "ID_FILE_OPENCONFIG", ID_FILE_OPENCONFIG_EN, Check::None,
         QKeySequence::Open},
        {nullptr, nullptr, 0},
        {"", "ID_FILE_RECENT", ID_FILE_RECENT},
        {"Exit", "ID_FILE_EXIT", ID_FILE_EXIT_EN}}},
      {"Language",
       {{"German", "ID_LANGUAGE_GERMAN", ID_LANGUAGE_GERMAN_EN, Check::Off},
        {"English", "ID_LANGUAGE_ENGLISH", ID_LANGUAGE_ENGLISH_EN, Check::On}}},
      {"?",
       {{"About", "ID_HELP_ABOUT", ID_HELP_ABOUT_EN, Check::None, QKeySequence::HelpContents}},
       "Help"}}},
    {IDR_MENU_DE,
     {{"Datei",
       {{"Konfiguration Speichern", "ID_FILE_SAVECONFIG", ID_FILE_SAVECONFIG_DE, Check::None,
         QKeySequence::Save},
        {"Konfiguration Laden", "ID_FILE_OPENCONFIG", ID_FILE_OPENCONFIG_DE, Check::None,
         QKeySequence::Open},
        {nullptr, nullptr, 0},
        {"", "ID_FILE_RECENT", ID_FILE_RECENT},
        {"Beenden", "ID_FILE_EXIT", ID_FILE_EXIT_DE}}},
      {"Sprache",
       {{"Deutsch", "ID_LANGUAGE_GERMAN", ID_LANGUAGE_GERMAN_DE, Check::On},
        {"Englisch", "ID_LANGUAGE_ENGLISH", ID_LANGUAGE_ENGLISH_DE, Check::Off}}},
      {"?",
       {{"\u00DCber", "ID_HELP_ABOUT", ID_HELP_ABOUT_DE, Check::None, QKeySequence::HelpContents}},
       "Hilfe"}}},
};

// qobject_cast turns a null pointer into null, so an id for which GetDlgItem finds nothing falls
// through every branch and is skipped, as is a widget of another kind. Push buttons and radio
// buttons both take the first branch.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    } else if (auto* frame = qobject_cast<QGroupBox*>(control)) {
        frame->setTitle(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

}  // namespace

// Builds the bar from the table but does not install it; ShowMenu does that. An id that is not in
// Menus gives an empty bar.
QMenuBar* VER36UvadariradAza::LoadMenu(int menuId) {
    auto* bar = new QMenuBar(this);
    bar->setNativeMenuBar(false);  // the menu belongs to the dialog window
    for (const Menu& menu : Menus) {
        if (menu.id != menuId) {
            continue;
        }
        for (const MenuPopup& popup : menu.popups) {
            QMenu* submenu = bar->addMenu(QString::fromUtf8(popup.title));
            if (popup.name) {
                submenu->setAccessibleName(QString::fromUtf8(popup.name));
            }
            // One group per popup, made at its first checkable item. The submenu owns it, so it
            // goes away together with the menu it serves.
            QActionGroup* choice = nullptr;
            for (const MenuItem& item : popup.items) {
                // Separators and the recent files' place leave the loop early, so neither becomes
                // an ordinary action with an id for OnCommand.
                if (!item.text) {
                    submenu->addSeparator();
                    continue;
                }
                if (item.id == ID_FILE_RECENT) {
                    AddRecentFiles(submenu);
                    continue;
                }
                QAction* action = submenu->addAction(QString::fromUtf8(item.text));
                // The object name is the same in both menus, the data is not: Save Config and
                // Konfiguration Speichern are both named ID_FILE_SAVECONFIG but carry
                // ID_FILE_SAVECONFIG_EN and ID_FILE_SAVECONFIG_DE.
                action->setObjectName(QString::fromLatin1(item.command));
                action->setData(item.id);
                // UnknownKey converts to an empty sequence, which leaves the item without a
                // shortcut.
                action->setShortcut(item.key);
                if (item.check != Check::None) {
                    if (!choice) {
                        choice = new QActionGroup(submenu);
                    }
                    action->setCheckable(true);
                    action->setChecked(item.check == Check::On);
                    choice->addAction(action);
                }
                const int id = item.id;
                connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
            }
        }
    }
    return bar;
}

// Chooses by m_nLanguage, which must therefore be set before the call. The whole menu is rebuilt,
// which also brings the recent files up to date.
void VER36UvadariradAza::ShowMenu() {
    QMenuBar* menu = LoadMenu(m_nLanguage == LanguageGerman ? IDR_MENU_DE : IDR_MENU_EN);
    layout()->setMenuBar(menu);
    // Null only the first time, when OnInitDialog gets here through ApplyLanguage.
    if (menu_) {
        menu_->deleteLater();  // it may be the sender of the command that got us here
    }
    menu_ = menu;
}

// Names and numbers count from 1, so paths[0] becomes ID_FILE_RECENT1. The closing separator is
// added only after entries; an empty list would otherwise leave two separators in a row.
void VER36UvadariradAza::AddRecentFiles(QMenu* menu) {
    const QStringList paths = RecentFiles::Load();
    for (int i = 0; i < paths.size(); ++i) {
        QAction* action = menu->addAction(RecentFiles::MenuText(i + 1, paths[i]));
        action->setObjectName(QStringLiteral("ID_FILE_RECENT%1").arg(i + 1));
        // The path is captured by value because `paths` ends with this method while the action
        // lives on.
        connect(action, &QAction::triggered, this,
                [this, path = paths[i]] { OpenRecentFile(path); });
    }
    if (!paths.isEmpty()) {
        menu->addSeparator();
    }
}

void VER36UvadariradAza::ApplyLanguage(QString moduleName) {
    // Once per switch: the texts below and every message box until the next switch.
    ReadLanguageModule(moduleName);
    for (const ControlText& entry : ControlTexts) {
        SetControlText(GetDlgItem(entry.controlId), LoadLangString(entry.stringId, moduleName));
    }

    // clear() drops the selection, so the positions are kept here and put back at the end. They
    // are -1 on the first call, when the lists are still empty.
    const int mode1 = m_cbMode1->currentIndex();
    const int mode2 = m_cbMode2->currentIndex();
    const int scene1 = m_cbScene1->currentIndex();
    const int scene2 = m_cbScene2->currentIndex();
    m_cbMode1->clear();
    m_cbMode2->clear();

    // Any module name other than GermanModule counts as English.
    const bool german = moduleName == QLatin1String(GermanModule);
    const int language = german ? LanguageGerman : LanguageEnglish;
    for (int code = 0; code < ModeCodeCount; ++code) {
        m_cbMode1->addItem(ToQString(ModeNames[code](language)));
    }
    // The second list leaves out the first Function2ModeOffset codes, so its index i stands for
    // code i + Function2ModeOffset; in the first list index and code are equal.
    for (int code = Function2ModeOffset; code < ModeCodeCount; ++code) {
        m_cbMode2->addItem(ToQString(ModeNames[code](language)));
    }

    FillSceneListForMode(m_cbScene1, mode1, language);
    // Without this test an empty selection, -1, would become code Function2ModeOffset - 1, a mode
    // the second list does not offer.
    if (mode2 >= 0) {
        FillSceneListForMode(m_cbScene2, mode2 + Function2ModeOffset, language);
    }

    UseToolkitLanguage(language);
    m_nLanguage = language;
    ShowMenu();

    // Filling an empty list selects its first item, so the old positions are restored last.
    // setCurrentIndex does not emit activated, so the mode handlers do not run.
    m_cbMode1->setCurrentIndex(mode1);
    m_cbMode2->setCurrentIndex(mode2);
    m_cbScene1->setCurrentIndex(scene1);
    m_cbScene2->setCurrentIndex(scene2);
}

// m_strLangModule has to be set here because ApplyLanguage does not store it, and ShowBox and
// OnAbout read their texts through it.
void VER36UvadariradAza::OnLanguageGerman() {
    m_strLangModule = QString::fromLatin1(GermanModule);
    m_nLanguage = LanguageGerman;
    ApplyLanguage(m_strLangModule);
}

void VER36UvadariradAza::OnLanguageEnglish() {
    m_strLangModule = QString::fromLatin1(EnglishModule);
    m_nLanguage = LanguageEnglish;
    ApplyLanguage(m_strLangModule);
}

}  // namespace tmv14

// The rules that keep the controls of both functions consistent with the user's choices.
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

#include "ui/dialog/function_controls.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"
#include "ui/widgets/accessible_widgets.h"

namespace tmv14 {
namespace {

// Single, for example, turns the device list on and the group list off. The scene list depends on
// the mode shown, not on the target.
void ApplyTargetRule(const FunctionControls& function, AddressKind kind) {
    EnableTargetLists(function, static_cast<int>(kind));
    function.mode->setEnabled(true);
    function.scene->setEnabled(function.ShowsSceneMode());
}

}  // namespace

// Rebuilds the list with `first` to LastSceneNumber, both included, so an entry's scene number is
// its index plus `first`: with `first` 1, index 3 is scene 4.
void VER36UvadariradAza::FillSceneList(QComboBox* list, int first, std::string_view prefix) {
    list->clear();
    const QString text = ToQString(prefix);
    for (int number = first; number <= LastSceneNumber; ++number) {
        list->addItem(QStringLiteral("%1 %2").arg(text).arg(number));
    }
    list->setCurrentIndex(0);
}

// Returns false and leaves the list untouched for a mode without scenes. Otherwise the first scene
// ends up selected, so a caller restoring a saved scene must select it after this call.
bool VER36UvadariradAza::FillSceneListForMode(QComboBox* list, int code, int language) {
    if (!IsSceneMode(code)) {
        return false;
    }
    const auto mode = static_cast<ModeCode>(code);
    FillSceneList(
        list, FirstSceneNumber(mode),
        mode == ModeCode::GoToScene ? ScenePrefixGoTo(language) : ScenePrefixRange(language));
    return true;
}

// Reaches every radio through the group that m_rbTargetAll2 belongs to.
void VER36UvadariradAza::EnableTargetRadios2(bool enabled) {
    for (QAbstractButton* radio : m_rbTargetAll2->group()->buttons()) {
        radio->setEnabled(enabled);
    }
}

// Disabling keeps the lists' selections. The icon is more than decoration: Function2Available()
// reads the state from it, so it must change together with the controls.
void VER36UvadariradAza::DisableFunction2() {
    EnableTargetRadios2(false);
    for (QComboBox* list : {m_cbGroup2, m_cbDevice2, m_cbMode2, m_cbScene2}) {
        list->setEnabled(false);
    }
    m_stStateFunction2->setPixmap(m_hIconPowerOff);
}

// Leaves the device, group and scene lists alone, since those depend on the chosen target and
// mode.
void VER36UvadariradAza::EnableFunction2() {
    m_stStateFunction2->setPixmap(m_hIconPowerOn);
    EnableTargetRadios2(true);
    m_cbMode2->setEnabled(true);
}

void VER36UvadariradAza::OnTargetAll1() {
    ApplyTargetRule(Function1(), AddressKind::All);
}
void VER36UvadariradAza::OnTargetSingle1() {
    ApplyTargetRule(Function1(), AddressKind::Single);
}
void VER36UvadariradAza::OnTargetGroup1() {
    ApplyTargetRule(Function1(), AddressKind::Group);
}
void VER36UvadariradAza::OnTargetAll2() {
    ApplyTargetRule(Function2(), AddressKind::All);
}
void VER36UvadariradAza::OnTargetSingle2() {
    ApplyTargetRule(Function2(), AddressKind::Single);
}
void VER36UvadariradAza::OnTargetGroup2() {
    ApplyTargetRule(Function2(), AddressKind::Group);
}

// A two-button mode takes Function 2 away; any other mode gives it back and sets up Function 1's
// scene list.
void VER36UvadariradAza::OnModeChanged1() {
    const int code = m_cbMode1->currentIndex();  // Function 1's index is its code
    // An index of -1 means no entry is selected, as after the list is cleared.
    if (code < 0) {
        return;
    }
    // Read before the branches, which change the icon it is derived from; comparing afterwards
    // announces only a real change.
    const bool function2Was = Function2Available();
    if (IsTwoButtonMode(code)) {
        m_cbScene1->setEnabled(false);
        DisableFunction2();
    } else {
        EnableFunction2();
        m_cbScene1->setEnabled(IsSceneMode(code));
        FillSceneListForMode(m_cbScene1, code, m_nLanguage);
    }
    // Function 2's controls leave or join the Tab order without a word on the screen.
    if (Function2Available() != function2Was) {
        announcer_->Say(FunctionIconName(IDC_FRAME_FUNCTION2, Function2Available()));
    }
}

// Function 2's list starts at a later code, so index 0 stands for code Function2ModeOffset.
// Function 1 is not affected by this choice.
void VER36UvadariradAza::OnModeChanged2() {
    const int index = m_cbMode2->currentIndex();
    if (index < 0) {
        return;
    }
    m_cbScene2->setEnabled(Function2().ShowsSceneMode());
    FillSceneListForMode(m_cbScene2, index + Function2ModeOffset, m_nLanguage);
}

}  // namespace tmv14

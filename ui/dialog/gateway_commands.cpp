// Write and Read: the register block between the controls and the gateway.
#include "link/transactions.h"
#include "model/register_codec.h"
#include "ui/dialog/function_controls.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"
#include "ui/widgets/accessible_widgets.h"
#include "ui/widgets/busy_cursor.h"

namespace tmv14 {
namespace {

// Selects and enables a function's target lists as a read target byte says; returns the kind
// for the radio group's member.
int ApplyTarget(const FunctionControls& function, const SwitchSettings& read) {
    if (read.addressKind == static_cast<int>(AddressKind::Group)) {
        function.group->setCurrentIndex(read.groupIndex);
    } else if (read.addressKind == static_cast<int>(AddressKind::Single)) {
        function.device->setCurrentIndex(read.deviceIndex);
    }
    EnableTargetLists(function, read.addressKind);
    return read.addressKind;
}

}  // namespace

GatewayConfig VER36UvadariradAza::ConfigFromControls() const {
    return {Function1().Selections(m_nTarget1), Function2().Selections(m_nTarget2)};
}

bool VER36UvadariradAza::WriteConfirmed() {
    return writeConsent_.Agreed(*m_gatewayAddr, [this] {
        return MessageBox::Ask(this, LoadLangString(IDS_BOX_TITLE, m_strLangModule),
                               FoundDeviceText(IDS_BUS_WRITE_QUESTION)) == MessageBox::Answer::Yes;
    });
}

void VER36UvadariradAza::OnWrite() {
    if (!m_gatewayAddr || !WriteConfirmed()) {
        return;
    }
    UpdateData(true);
    const RegisterBlock block = EncodeRegisterBlock(ConfigFromControls());
    WriteOutcome outcome;
    {
        BusyCursor busy;
        outcome = WriteRegisterBlock(adapter_, m_hAdapter, *m_gatewayAddr, block);
    }
    switch (outcome) {
        case WriteOutcome::Verified:
            ShowBox(MessageBox::Icon::Information, IDS_WRITE_VERIFIED, IDS_BOX_TITLE);
            break;
        case WriteOutcome::WriteFailed:
        case WriteOutcome::Mismatch:
            ShowBox(MessageBox::Icon::Error, IDS_WRITE_FAILED, IDS_BOX_TITLE);
            break;
        case WriteOutcome::ReadBackFailed:
            ShowBox(MessageBox::Icon::Error, IDS_READ_BACK_FAILED, IDS_BOX_TITLE);
            break;
        case WriteOutcome::AdapterLost:
            OnDeviceChange();
            break;
    }
}

void VER36UvadariradAza::OnRead() {
    if (!m_gatewayAddr) {
        return;  // nothing connected: the buttons are off
    }
    std::optional<RegisterBlock> block;
    {
        BusyCursor busy;
        block = ReadRegisterBlock(adapter_, m_hAdapter, *m_gatewayAddr);
    }
    if (!block && adapter_.AdapterGone(m_hAdapter)) {
        OnDeviceChange();
        return;
    }
    UpdateData(true);
    if (block) {
        ApplyRegisterBlock(*block);
    }
    UpdateData(false);
    // The screen shows a Read only by the lists it changed, a failed one not at all.
    announcer_->Say(LoadLangString(block ? IDS_READ_DONE : IDS_READ_BACK_FAILED, m_strLangModule));
}

void VER36UvadariradAza::ApplyRegisterBlock(const RegisterBlock& block) {
    // The codec tells what each list selects; the steps below switch the controls.
    GatewayConfig read = ConfigFromControls();
    DecodeRegisterBlock(block, read);
    const int code1 = ModeCodeOf(block.mode1);
    const int code2 = ModeCodeOf(block.mode2);

    m_cbMode1->setCurrentIndex(read.function1.modeIndex);
    m_cbScene1->setEnabled(false);
    if (IsTwoButtonMode(code1)) {
        DisableFunction2();
    } else if (IsSceneMode(code1)) {
        EnableFunction2();
        FillSceneListForMode(m_cbScene1, code1, m_nLanguage);
        m_cbScene1->setCurrentIndex(read.function1.sceneIndex);
        m_cbScene1->setEnabled(true);
    } else if (read.function1.modeIndex >= 0) {
        // A one-button mode. The unused code 7 selects no entry and so never gets here.
        EnableFunction2();
        m_cbScene2->setEnabled(false);
    }
    m_nTarget1 = ApplyTarget(Function1(), read.function1);

    m_cbMode2->setCurrentIndex(read.function2.modeIndex);
    m_cbScene2->setEnabled(false);
    if (IsSceneMode(code2)) {
        m_cbScene2->setEnabled(true);
        FillSceneListForMode(m_cbScene2, code2, m_nLanguage);
        m_cbScene2->setCurrentIndex(read.function2.sceneIndex);
    } else if (read.function2.modeIndex >= 0) {
        // A one-button mode. Codes 0, 1 and 7 have no entry in Function 2's list, so they
        // select none and never get here.
        m_cbMode2->setEnabled(true);
    }
    m_nTarget2 = ApplyTarget(Function2(), read.function2);
    if (IsTwoButtonMode(code1)) {
        // The steps above may have enabled a Function 2 list; a choice made there would be
        // taken and then dropped by Write, so Function 2 stays unavailable as a whole.
        DisableFunction2();
    }
}

}  // namespace tmv14

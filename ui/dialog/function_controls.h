#pragma once

#include <QComboBox>

#include "model/switch_settings.h"
#include "ui/dialog/main_dialog.h"

namespace tmv14 {

// The four lists of one function and the code of its mode list's first entry.
struct FunctionControls {
    QComboBox* device;
    QComboBox* group;
    QComboBox* mode;
    QComboBox* scene;
    int listOffset;

    // True when the mode list shows GO to scene or JUMP through scenes.
    bool ShowsSceneMode() const {
        const int index = mode->currentIndex();
        return index >= 0 && IsSceneMode(index + listOffset);
    }

    // The lists' selections (-1 for none), disabled lists included.
    SwitchSettings Selections(int addressKind) const {
        return {mode->currentIndex(), scene->currentIndex(), addressKind, device->currentIndex(),
                group->currentIndex()};
    }
};

// Enables the device list for a single target and the group list for a group target; a kind
// outside 0..2 changes neither.
inline void EnableTargetLists(const FunctionControls& function, int addressKind) {
    switch (static_cast<AddressKind>(addressKind)) {
        case AddressKind::All:
            function.device->setEnabled(false);
            function.group->setEnabled(false);
            break;
        case AddressKind::Single:
            function.device->setEnabled(true);
            function.group->setEnabled(false);
            break;
        case AddressKind::Group:
            function.device->setEnabled(false);
            function.group->setEnabled(true);
            break;
        default:
            break;
    }
}

inline FunctionControls VER36UvadariradAza::Function1() const {
    return {m_cbDevice1, m_cbGroup1, m_cbMode1, m_cbScene1, 0};
}

inline FunctionControls VER36UvadariradAza::Function2() const {
    return {m_cbDevice2, m_cbGroup2, m_cbMode2, m_cbScene2, Function2ModeOffset};
}

}  // namespace tmv14

#pragma once

#include <QIcon>
#include <QPixmap>

namespace tmv14 {

// An icon (IDI_*, 32 x 32) or bitmap (IDB_*) of the program's own, rendered for the screen's
// device pixel ratio; a null pixmap for an unknown id.
QPixmap LoadImage(int id);

// The application icon, IDR_MAINFRAME: scalable, so every size (16, 24, 32, 48, 256 pixels and
// those of scaled screens) is sharp.
QIcon LoadApplicationIcon();

}  // namespace tmv14

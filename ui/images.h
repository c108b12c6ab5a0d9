#pragma once

#include <QIcon>
#include <QPixmap>

namespace tmv14 {

// An icon (IDI_*, 32 x 32) or bitmap (IDB_*) of the program's own; a null pixmap for an
// unknown id.
QPixmap LoadImage(int id);

// The application icon, IDR_MAINFRAME, at 16, 24, 32, 48 and 256 pixels.
QIcon LoadApplicationIcon();

}  // namespace tmv14

#pragma once

#include <QIcon>
#include <QPixmap>

namespace tmv14 {

// An icon (IDI_*, 32 x 32) or bitmap (IDB_*) of the program's own, sharp at the screen's device
// pixel ratio; a null pixmap for an unknown id.
QPixmap LoadImage(int id);

// The application icon, drawn sharp at any size.
QIcon LoadApplicationIcon();

}  // namespace tmv14

#pragma once

#include <QProxyStyle>

namespace tmv14 {

// The desktop's style, or the one -style names, with one change: the menu bar's overflow
// button reads its icon when first drawn, which is only when the bar overflows. Read with the
// menu bar, the icon's format probe loads every image-format plugin before the dialog shows.
// (Fusion still loads them while it paints its first group box.)
class ApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes ApplicationStyle the application's style. Needs a QApplication.
void UseApplicationStyle();

}  // namespace tmv14

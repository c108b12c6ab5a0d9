#pragma once

#include <QProxyStyle>

namespace tmv14 {

// The desktop's style, or the one -style names, with one change: the menu bar's overflow
// button reads its icon when first drawn. Read at start, that icon costs every image-format
// plugin loaded, since Qt probes them all for a file's format.
class ApplicationStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes ApplicationStyle the application's style. Needs a QApplication.
void UseApplicationStyle();

}  // namespace tmv14

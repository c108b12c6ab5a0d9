#pragma once

#include <QDialog>

namespace tmv14 {

// The About box's texts in the current language.
struct AboutTexts {
    QString title;
    QString adapterRightsLine;
    QString deviceLogoName;  // what a screen reader calls the logos
    QString adapterLogoName;
};

// The About box: logos, version and the two makers' web addresses. It has no close button in
// its caption; its OK button, Enter and Esc close it.
class CAbout : public QDialog {
    Q_OBJECT

public:
    CAbout(QWidget* owner, const AboutTexts& texts);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tmv14

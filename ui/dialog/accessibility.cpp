// Names and tooltips that tell what the icons show and what the buttons do, in the current
// language, for screen readers and for users who cannot tell the icons' colours apart.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"

namespace tmv14 {
namespace {

void Describe(QWidget* control, const QString& text) {
    control->setAccessibleName(text);
    control->setToolTip(text);
}

bool Shows(const QLabel* icon, const QPixmap& image) {
    return icon->pixmap().cacheKey() == image.cacheKey();
}

}  // namespace

void VER36UvadariradAza::DescribeControls() {
    auto text = [this](unsigned id) { return LoadLangString(id, m_strLangModule); };
    auto labelText = [this](int id) { return DlgItem<QLabel>(id)->text(); };
    auto frameTitle = [this](int id) { return DlgItem<QGroupBox>(id)->title(); };

    auto connectionState = [&](const QLabel* icon) {
        return text(Shows(icon, m_hIconOk)     ? IDS_STATE_OK_NAME
                    : Shows(icon, m_hIconWarn) ? IDS_STATE_WARN_NAME
                                               : IDS_STATE_FAIL_NAME);
    };
    Describe(m_stStateDongle,
             labelText(IDC_LABEL_DONGLE) + u' ' + connectionState(m_stStateDongle));
    Describe(m_stStateGateway,
             labelText(IDC_LABEL_GATEWAY) + u' ' + connectionState(m_stStateGateway));

    Describe(powerFunction1_,
             frameTitle(IDC_FRAME_FUNCTION1) + QStringLiteral(": ") + text(IDS_FUNCTION_AVAILABLE));
    const bool function2 = Shows(m_stStateFunction2, m_hIconPowerOn);
    Describe(m_stStateFunction2,
             frameTitle(IDC_FRAME_FUNCTION2) + QStringLiteral(": ") +
                 text(function2 ? IDS_FUNCTION_AVAILABLE : IDS_FUNCTION_UNAVAILABLE));

    // The buttons' own texts name them; the hint says what they do.
    const std::pair<int, unsigned> hints[] = {{IDC_CONNECT, IDS_CONNECT_HINT},
                                              {IDC_DISCONNECT, IDS_DISCONNECT_HINT},
                                              {IDC_READ, IDS_READ_HINT},
                                              {IDC_WRITE, IDS_WRITE_HINT}};
    for (const auto& [id, hint] : hints) {
        QWidget* button = GetDlgItem(id);
        button->setAccessibleDescription(text(hint));
        button->setToolTip(text(hint));
    }
}

}  // namespace tmv14

// Names and tooltips that tell what the icons show and what the buttons do, in the current
// language, for screen readers and for users who cannot tell the icons' colours apart; names that
// tell which function and which field each list and radio button belongs to.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/dialog/function_controls.h"
#include "ui/dialog/main_dialog.h"
#include "ui/ids.h"
#include "ui/localization.h"

namespace tmv14 {
namespace {

void Describe(QWidget* control, const QString& text) {
    control->setAccessibleName(text);
    control->setToolTip(text);
}

QLabel* LinkLabel(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    return label;
}

// The label that names `control` to a screen reader without being seen; made on first use.
QLabel* HiddenLabel(QWidget* control) {
    for (QLabel* label :
         control->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == control && label->isHidden()) {
            return label;
        }
    }
    auto* label = new QLabel(control->parentWidget());
    label->hide();
    return LinkLabel(label, control);
}

bool Shows(const QLabel* icon, const QPixmap& image) {
    return icon->pixmap().cacheKey() == image.cacheKey();
}

}  // namespace

QString VER36UvadariradAza::ConnectionIconName(const QLabel* icon) const {
    const unsigned state = Shows(icon, m_hIconOk)     ? IDS_STATE_OK_NAME
                           : Shows(icon, m_hIconWarn) ? IDS_STATE_WARN_NAME
                                                      : IDS_STATE_FAIL_NAME;
    const int label = icon == m_stStateDongle ? IDC_LABEL_DONGLE : IDC_LABEL_GATEWAY;
    return DlgItem<QLabel>(label)->text() + u' ' + LoadLangString(state, m_strLangModule);
}

QString VER36UvadariradAza::FunctionIconName(int frame, bool available) const {
    return DlgItem<QGroupBox>(frame)->title() + QStringLiteral(": ") +
           LoadLangString(available ? IDS_FUNCTION_AVAILABLE : IDS_FUNCTION_UNAVAILABLE,
                          m_strLangModule);
}

bool VER36UvadariradAza::Function2Available() const {
    return Shows(m_stStateFunction2, m_hIconPowerOn);
}

QString VER36UvadariradAza::ConnectionStateText() const {
    return ConnectionIconName(m_stStateDongle) + QStringLiteral(". ") +
           ConnectionIconName(m_stStateGateway);
}

void VER36UvadariradAza::DescribeControls() {
    auto text = [this](unsigned id) { return LoadLangString(id, m_strLangModule); };
    auto frameTitle = [this](int id) { return DlgItem<QGroupBox>(id)->title(); };

    Describe(m_stStateDongle, ConnectionIconName(m_stStateDongle));
    Describe(m_stStateGateway, ConnectionIconName(m_stStateGateway));
    Describe(powerFunction1_, FunctionIconName(IDC_FRAME_FUNCTION1, true));
    Describe(m_stStateFunction2, FunctionIconName(IDC_FRAME_FUNCTION2, Function2Available()));

    // The radio buttons and lists of both functions share their texts; the frame's title tells
    // them apart. A screen reader names a list by its labels: the "Mode:" and "Scene:" labels
    // are linked to their lists and say the whole name; the device and group lists, which have
    // no label of their own, get hidden ones.
    struct FunctionFrame {
        int frame;
        FunctionControls lists;
        QRadioButton* firstRadio;
        int modeLabel;
        int sceneLabel;
    };
    const FunctionFrame functions[] = {
        {IDC_FRAME_FUNCTION1, Function1(), m_rbTargetAll1, IDC_LABEL_MODE1, IDC_LABEL_SCENE1},
        {IDC_FRAME_FUNCTION2, Function2(), m_rbTargetAll2, IDC_LABEL_MODE2, IDC_LABEL_SCENE2},
    };
    for (const FunctionFrame& function : functions) {
        const QString title = frameTitle(function.frame);
        const std::pair<QLabel*, unsigned> labels[] = {
            {LinkLabel(DlgItem<QLabel>(function.modeLabel), function.lists.mode),
             IDS_MODE_LIST_NAME},
            {LinkLabel(DlgItem<QLabel>(function.sceneLabel), function.lists.scene),
             IDS_SCENE_LIST_NAME},
            {HiddenLabel(function.lists.device), IDS_DEVICE_LIST_NAME},
            {HiddenLabel(function.lists.group), IDS_GROUP_LIST_NAME}};
        for (const auto& [label, name] : labels) {
            label->setAccessibleName(text(name).arg(title));
        }
        for (QAbstractButton* radio : function.firstRadio->group()->buttons()) {
            radio->setAccessibleName(text(IDS_TARGET_RADIO_NAME).arg(title, radio->text()));
        }
    }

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

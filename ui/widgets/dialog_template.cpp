#include "ui/widgets/dialog_template.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

#include "ui/images.h"

namespace tmv14 {
namespace {

// A native group box draws its line through the middle of its title: half a line down.
constexpr int NativeFrameLineDown = 4;

// A radio button as the template means it: the whole rectangle takes the click, and a check
// that is neither a click nor the program's own setting (an assistive technology's Toggle action)
// counts as a click, as a native radio button reports it. The checked button of its group is the
// group's one tab stop (the first one while none is checked); arrow keys move within the group.
class TemplateRadio : public QRadioButton {
public:
    TemplateRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
        connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
            KeepOneTabStop();
            if (checked && !clicking_ && !settingByProgram_) {
                emit clicked(true);
            }
        });
    }

    void SetCheckedByProgram(bool checked) {
        settingByProgram_ = true;
        setChecked(checked);
        settingByProgram_ = false;
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void nextCheckState() override {
        clicking_ = true;  // the click itself follows
        QRadioButton::nextCheckState();
        clicking_ = false;
    }

private:
    void KeepOneTabStop() {
        const QList<QAbstractButton*> buttons =
            group() ? group()->buttons() : QList<QAbstractButton*>{this};
        const auto checked = std::ranges::find_if(
            buttons, [](const QAbstractButton* button) { return button->isChecked(); });
        QAbstractButton* stop = checked != buttons.end() ? *checked : buttons.constFirst();
        for (QAbstractButton* button : buttons) {
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
        }
    }

    bool clicking_ = false;
    bool settingByProgram_ = false;
};

// Frames, lines and text statics take no mouse input, as native ones do, so that a control they
// cover stays clickable.
bool TransparentForMouse(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::EtchedLine ||
           kind == ControlKind::StaticLeft || kind == ControlKind::StaticRight;
}

// Where the style draws a group box's line below its title rather than through it, an icon
// placed just under the box's top edge would sit on the line: such an icon moves below the
// title, by the gap the template leaves under a line drawn through the title.
void PlaceIconsInsideFrames(std::span<const ControlTemplate> controls, const DialogUnits& units,
                            const std::vector<QWidget*>& widgets) {
    for (std::size_t f = 0; f < controls.size(); ++f) {
        if (controls[f].kind != ControlKind::GroupBox) {
            continue;
        }
        auto* box = static_cast<QGroupBox*>(widgets[f]);
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        const int belowTitle = box->y() + title.bottom() + 1;
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const ControlTemplate& icon = controls[i];
            if (icon.kind != ControlKind::IconStatic ||
                !box->geometry().contains(widgets[i]->pos()) || widgets[i]->y() >= belowTitle) {
                continue;
            }
            const int gap =
                units.ToPixels(0, icon.y - controls[f].y - NativeFrameLineDown, 0, 0).y();
            widgets[i]->move(widgets[i]->x(), belowTitle + gap);
        }
    }
}

// The horizontal dialog base unit is the average width of the 52 Latin letters, as native
// dialogs measure it.
constexpr char BaseUnitSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int OpenedListItems = 30;

QWidget* CreateWidget(const ControlTemplate& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text ? control.text : "");
    switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, parent);
            button->setAutoDefault(false);  // Enter presses a button only when it has the focus
            return button;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, parent);
        case ControlKind::DropDownList: {
            auto* list = new QComboBox(parent);
            list->setMaxVisibleItems(OpenedListItems);
            return list;
        }
        case ControlKind::StaticLeft:
        case ControlKind::StaticRight: {
            auto* label = new QLabel(text, parent);
            const Qt::Alignment horizontal =
                control.kind == ControlKind::StaticLeft ? Qt::AlignLeft : Qt::AlignRight;
            label->setAlignment(horizontal | Qt::AlignVCenter);
            return label;
        }
        case ControlKind::AutoRadio:
            return new TemplateRadio(text, parent);
        case ControlKind::IconStatic:
        case ControlKind::BitmapStatic: {
            auto* label = new QLabel(parent);
            label->setPixmap(LoadImage(control.image));
            return label;
        }
        case ControlKind::EtchedLine: {
            auto* line = new QFrame(parent);
            line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            return line;
        }
        case ControlKind::Hyperlink: {
            auto* link =
                new TemplateLink(QStringLiteral("<a href=\"%1\">%1</a>").arg(text), parent);
            link->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
            link->setOpenExternalLinks(true);
            link->setAccessibleName(text);  // the address, which a screen reader reads as a link
            return link;
        }
    }
    return nullptr;
}

// Icon and bitmap statics take the size of their image, as the native ones do.
QRect Geometry(const ControlTemplate& control, const QWidget& widget, const DialogUnits& units) {
    QRect rect = units.ToPixels(control.x, control.y, control.width, control.height);
    if (control.kind == ControlKind::IconStatic || control.kind == ControlKind::BitmapStatic) {
        rect.setSize(static_cast<const QLabel&>(widget).pixmap().deviceIndependentSize().toSize());
    } else if (control.kind == ControlKind::DropDownList) {
        rect.setHeight(widget.sizeHint().height());  // the template height is the opened list's
    } else if (control.kind == ControlKind::Hyperlink) {
        const QPoint centre = rect.center();
        rect.setWidth(std::max(rect.width(), widget.sizeHint().width()));  // never clip an address
        rect.moveCenter(centre);
    }
    return rect;
}

}  // namespace

void TemplateLink::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        QLabel::focusNextPrevChild(event->reason() == Qt::TabFocusReason);
    }
}

bool TemplateLink::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    baseX_ = (metrics.horizontalAdvance(QLatin1String(BaseUnitSample)) / 26 + 1) / 2;
    baseY_ = metrics.height();
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    auto across = [this](int units) { return (units * baseX_ + 2) / 4; };
    auto down = [this](int units) { return (units * baseY_ + 4) / 8; };
    return QRect(across(x), down(y), across(width), down(height));
}

std::vector<QWidget*> CreateControls(std::span<const ControlTemplate> controls, QWidget* parent,
                                     const DialogUnits& units) {
    std::vector<QWidget*> widgets;
    for (const ControlTemplate& control : controls) {
        QWidget* widget = CreateWidget(control, parent);
        widgets.push_back(widget);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, TransparentForMouse(control.kind));
        if (control.name) {
            widget->setObjectName(QString::fromLatin1(control.name));
        }
        widget->setGeometry(Geometry(control, *widget, units));
        widget->setEnabled(!(control.flags & ControlFlag::Disabled));
        if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(control.flags & ControlFlag::TabStop ? Qt::StrongFocus
                                                                        : Qt::ClickFocus);
        }
    }
    PlaceIconsInsideFrames(controls, units, widgets);
    return widgets;
}

bool HandleEnterKey(const QKeyEvent& event, QWidget* focus, const std::function<void()>& ok) {
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (!enter || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        button->click();
    } else {
        ok();
    }
    return true;
}

void SetRadioByProgram(QAbstractButton* radio, bool checked) {
    static_cast<TemplateRadio*>(radio)->SetCheckedByProgram(checked);
}

std::vector<int> RadioGroup(std::span<const ControlTemplate> controls, int firstId) {
    std::vector<int> radios;
    auto control = std::ranges::find(controls, firstId, &ControlTemplate::id);
    for (; control != controls.end(); ++control) {
        if (!radios.empty() && (control->flags & ControlFlag::StartsGroup)) {
            break;
        }
        if (control->kind == ControlKind::AutoRadio) {
            radios.push_back(control->id);
        }
    }
    return radios;
}

}  // namespace tmv14

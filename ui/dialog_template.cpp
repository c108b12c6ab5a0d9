/*
 * Builds the Qt widgets of a dialog from a table of control descriptions whose positions and sizes
 * are in dialog units. CreateControls makes one widget per entry, in table order, and gives it its
 * name, pixel rectangle, enabled state and focus policy. It needs a DialogUnits made beforehand
 * from a font, which turns units into pixels. RadioGroup creates nothing: it reads the table to
 * tell which radio buttons belong together.
 */
#include "ui/dialog_template.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ui/images.h"

namespace tmv14 {
namespace {

// Windows derives the dialog base unit from the width of the 52 Latin letters.
constexpr char BaseUnitSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int OpenedListItems = 30;

// The new widget belongs to `parent`. A kind without a case here yields nullptr, which
// CreateControls does not expect, so a new ControlKind needs a case of its own.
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
            return new QRadioButton(text, parent);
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
            // The text is both the address and the visible label; the single arg() fills both
            // places.
            auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(text), parent);
            // Keyboard access also makes the label focusable, so CreateControls applies the
            // TabStop flag to it, unlike to plain labels.
            link->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
            link->setOpenExternalLinks(true);
            return link;
        }
    }
    return nullptr;
}

// Icon and bitmap statics take the size of their image, as the native ones do.
QRect Geometry(const ControlTemplate& control, const QWidget& widget, const DialogUnits& units) {
    QRect rect = units.ToPixels(control.x, control.y, control.width, control.height);
    if (control.kind == ControlKind::IconStatic || control.kind == ControlKind::BitmapStatic) {
        rect.setSize(static_cast<const QLabel&>(widget).pixmap().size());
    } else if (control.kind == ControlKind::DropDownList) {
        rect.setHeight(widget.sizeHint().height());  // the template height is the opened list's
    } else if (control.kind == ControlKind::Hyperlink) {
        // Widening moves only the right edge; restoring the centre lets a long link grow to both
        // sides.
        const QPoint centre = rect.center();
        rect.setWidth(std::max(rect.width(), widget.sizeHint().width()));  // never clip an address
        rect.moveCenter(centre);
    }
    return rect;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The width of 52 letters divided by 26 is twice the average letter width; adding 1 before
    // halving rounds to the nearest pixel. A width of 340 gives 13, then (13 + 1) / 2 = 7.
    baseX_ = (metrics.horizontalAdvance(QLatin1String(BaseUnitSample)) / 26 + 1) / 2;
    baseY_ = metrics.height();
}

// A horizontal unit is a quarter of baseX_, a vertical one an eighth of baseY_, and adding half
// the divisor rounds to nearest. With baseX_ = 6, 7 units give (42 + 2) / 4 = 11 pixels. Position
// and size are rounded separately.
QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
    auto across = [this](int units) { return (units * baseX_ + 2) / 4; };
    auto down = [this](int units) { return (units * baseY_ + 4) / 8; };
    return QRect(across(x), down(y), across(width), down(height));
}

void CreateControls(std::span<const ControlTemplate> controls, QWidget* parent,
                    const DialogUnits& units) {
    for (const ControlTemplate& control : controls) {
        QWidget* widget = CreateWidget(control, parent);
        if (control.name) {
            widget->setObjectName(QString::fromLatin1(control.name));
        }
        // The geometry comes after creation because images, lists and links are measured on the
        // finished widget.
        widget->setGeometry(Geometry(control, *widget, units));
        widget->setEnabled(!(control.flags & ControlFlag::Disabled));
        // Widgets that take no focus by themselves stay that way. For the others, a missing
        // TabStop flag takes them out of the Tab order but still lets a click focus them.
        if (widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocusPolicy(control.flags & ControlFlag::TabStop ? Qt::StrongFocus
                                                                        : Qt::ClickFocus);
        }
    }
}

std::vector<int> RadioGroup(std::span<const ControlTemplate> controls, int firstId) {
    std::vector<int> radios;
    auto control = std::ranges::find(controls, firstId, &ControlTemplate::id);
    for (; control != controls.end(); ++control) {
        // Entries before the first radio button cannot end the search, so the flag on the group's
        // own first button does no harm. With ids 10 (flagged), 11 and 12 (flagged), starting at
        // 10 gives 10 and 11. An unknown firstId gives an empty list.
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

#pragma once

#include <QFont>
#include <QLabel>
#include <QRect>
#include <span>
#include <vector>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace tmv14 {

enum class ControlKind {
    PushButton,
    GroupBox,
    DropDownList,
    StaticLeft,   // text, left-aligned, vertically centred
    StaticRight,  // text, right-aligned, vertically centred
    AutoRadio,
    IconStatic,
    BitmapStatic,
    EtchedLine,
    Hyperlink,
};

// A link as the template means it: one tab stop, which selects the link. Qt's label takes the
// focus first and selects its link only on the next Tab, an extra stop that shows nothing, and
// Shift+Tab stays on a selected link once.
class TemplateLink : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};

// The bits of ControlTemplate::flags.
namespace ControlFlag {
inline constexpr int TabStop = 1;
inline constexpr int StartsGroup = 2;
inline constexpr int Disabled = 4;
}  // namespace ControlFlag

// One control of a dialog template: position and size in dialog units. `image` is the image id
// of icon and bitmap statics; `name` becomes the widget's objectName.
struct ControlTemplate {
    int id;
    const char* name;
    ControlKind kind;
    const char* text;
    int image;
    int x, y, width, height;
    int flags;
};

// Dialog units of a font: a quarter of its average character width across, an eighth of its
// height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // A rectangle in dialog units, in pixels.
    QRect ToPixels(int x, int y, int width, int height) const;

private:
    int baseX_;
    int baseY_;
};

// Creates the controls of `controls` as children of `parent`, in template order, which is also
// their tab order; returns them in that order.
std::vector<QWidget*> CreateControls(std::span<const ControlTemplate> controls, QWidget* parent,
                                     const DialogUnits& units);

// Enter (with no modifier but the keypad's) as a native dialog takes it: presses the push button
// that has the focus, otherwise runs the dialog's OK action `ok`. False for any other key.
bool HandleEnterKey(const QKeyEvent& event, QWidget* focus, const std::function<void()>& ok);

// Checks or unchecks a radio button made from a template as the program's own data exchange does:
// the change reports no click.
void SetRadioByProgram(QAbstractButton* radio, bool checked);

// The ids of the radio buttons in the group that `firstId` starts: from it up to the next
// control that starts a group, numbered in template order.
std::vector<int> RadioGroup(std::span<const ControlTemplate> controls, int firstId);

}  // namespace tmv14

/*
 * Builds a fixed-size box from a constant table: CreateControls turns the rows into widgets, and
 * the constructor then adds the texts of the current language by a widget's index in that table.
 * The order of the rows is therefore part of the code, since the index constants and the casts to
 * QLabel rest on it. The OK button is found by its object name instead, and both its click and the
 * Enter key end in accept.
 */
#include "ui/widgets/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <array>

#include "tmv14/version.h"
#include "ui/ids.h"
#include "ui/widgets/branding.h"
#include "ui/widgets/dialog_template.h"

namespace tmv14 {
namespace {

using enum ControlKind;
using namespace ControlFlag;

// In dialog units, like the table below. With base units of 8 by 16 pixels the box becomes 406 by
// 376 pixels.
constexpr int AboutWidth = 203;
constexpr int AboutHeight = 188;

// Widgets are created in this order, which also sets the Tab order: OK, then the device link, then
// the adapter link. The sizes given for the bitmaps do not count, as CreateControls takes those of
// the images.
constexpr std::array<ControlTemplate, 9> AboutTemplate{{
    {-1, nullptr, StaticLeft, nullptr, 0, 8, 163, 122, 8, StartsGroup},
    {-1, nullptr, BitmapStatic, nullptr, IDB_ADAPTER_LOGO, 17, 90, 169, 49, 0},
    {-1, nullptr, StaticLeft, Version::AboutLine, 0, 7, 174, 37, 8, StartsGroup},
    {IDC_ABOUT_OK, "IDC_ABOUT_OK", PushButton, "OK", 0, 146, 167, 50, 14, TabStop},
    {-1, nullptr, BitmapStatic, nullptr, IDB_DEVICE_LOGO, 15, 9, 173, 49, 0},
    {-1, nullptr, EtchedLine, nullptr, 0, 7, 76, 189, 1, 0},
    {IDC_LINK_DEVICE, "IDC_LINK_DEVICE", Hyperlink, Branding::DeviceAddress, 0, 77, 60, 49, 14,
     TabStop},
    {IDC_LINK_ADAPTER, "IDC_LINK_ADAPTER", Hyperlink, Branding::AdapterAddress, 0, 63, 142, 77, 14,
     TabStop},
    {-1, nullptr, EtchedLine, nullptr, 0, 7, 156, 189, 1, 0},
}};
// The controls without an id, by their place in the template.
constexpr std::size_t RightsLine = 0;
// These indexes must follow when a row is added, removed or moved.
constexpr std::size_t AdapterLogo = 1;
constexpr std::size_t VersionLine = 2;
constexpr std::size_t DeviceLogo = 4;

}  // namespace

CAbout::CAbout(QWidget* owner, const AboutTexts& texts)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(texts.title);
    const DialogUnits units(font());
    const std::vector<QWidget*> controls = CreateControls(AboutTemplate, this, units);
    // The cast is unchecked and holds for text and bitmap rows, which become QLabels; an index of
    // a button or etched line must not be passed.
    auto label = [&controls](std::size_t place) { return static_cast<QLabel*>(controls[place]); };
    label(RightsLine)->setText(texts.adapterRightsLine);
    label(DeviceLogo)->setAccessibleName(texts.deviceLogoName);
    label(AdapterLogo)->setAccessibleName(texts.adapterLogoName);
    // A screen reader reads a box's loose lines of three words or more when it opens, its
    // description otherwise: the two lines are tied to the logos they belong to and said as the
    // description.
    label(VersionLine)->setBuddy(label(DeviceLogo));
    label(RightsLine)->setBuddy(label(AdapterLogo));
    setAccessibleDescription(label(VersionLine)->text() + QStringLiteral(". ") +
                             texts.adapterRightsLine);
    setFixedSize(units.ToPixels(0, 0, AboutWidth, AboutHeight).size());
    // The lookup depends on the name in the OK row of the table.
    connect(findChild<QPushButton*>(QStringLiteral("IDC_ABOUT_OK")), &QPushButton::clicked, this,
            &QDialog::accept);
}

// CreateControls turns off autoDefault, so Enter is handled here: it clicks a focused push button
// and otherwise accepts. Other keys go to QDialog, which closes the box on Esc.
void CAbout::keyPressEvent(QKeyEvent* event) {
    if (!HandleEnterKey(*event, focusWidget(), [this] { accept(); })) {
        QDialog::keyPressEvent(event);
    }
}

}  // namespace tmv14

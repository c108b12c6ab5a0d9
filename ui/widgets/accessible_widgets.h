#pragma once

#include <QString>
#include <QWidget>

namespace tmv14 {

// What Qt's own accessibility interfaces leave a screen reader without, on Qt 6.4 over AT-SPI:
// - a drop-down list tells its labels' name, its entry as value and text, and each new entry
//   chosen with the keys while it has the focus;
// - a menu bar title whose popup has an accessible name is called by that name ("?" is read
//   as nothing);
// - a link of a dialog template is a link;
// - an Announcer's words are read out as a notification.
// Call once, before the first window is shown.
void InstallAccessibleWidgets();

// A status line that only a screen reader shows: each Say() is read out once, without moving
// the focus. Takes no room and draws nothing.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    void Say(const QString& words);
};

}  // namespace tmv14

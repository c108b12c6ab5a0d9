#pragma once

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tmv14 {

// The progress of a bus scan, for a scan that takes long: nothing is shown during the first
// second, then a modal window with the address being probed (n of LastDeviceAddress) and Cancel.
class ScanProgressWindow {
public:
    // `label` gives the window's text for an address; `title` is its caption.
    ScanProgressWindow(QWidget* owner, QString title, std::function<QString(int)> label);
    ~ScanProgressWindow();

    // Called before each probe: shows the window once the scan has run long enough and keeps it
    // current. False once the user has cancelled.
    bool Probe(int address);

private:
    QWidget* owner_;
    QString title_;
    std::function<QString(int)> label_;
    QElapsedTimer running_;
    std::unique_ptr<QProgressDialog> window_;
};

}  // namespace tmv14

#include "ui/widgets/scan_progress.h"

#include <QAccessible>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "link/reports.h"

namespace tmv14 {
namespace {

constexpr qint64 ShowAfterMs = 1000;  // a normal scan ends well before
// A screen reader asks for what it reads one question at a time, and each is answered only
// between probes; this much time after each probe lets it read the window during the scan.
constexpr int ScreenReaderMs = 25;

}  // namespace

ScanProgressWindow::ScanProgressWindow(QWidget* owner, QString title,
                                       std::function<QString(int)> label)
    : owner_(owner), title_(std::move(title)), label_(std::move(label)) {
    running_.start();
}

ScanProgressWindow::~ScanProgressWindow() = default;

bool ScanProgressWindow::Probe(int address) {
    if (!window_) {
        if (running_.elapsed() < ShowAfterMs) {
            return true;
        }
        // Cancel keeps Qt's own text, which follows the desktop's language.
        window_ = std::make_unique<QProgressDialog>(owner_);
        window_->setWindowTitle(title_);
        window_->setRange(0, LastDeviceAddress);
        window_->setWindowModality(Qt::WindowModal);
        window_->setMinimumDuration(0);
        window_->setAutoReset(false);
        window_->setAutoClose(false);
    }
    window_->setLabelText(label_(address));
    window_->setValue(address);  // a modal progress window handles input here, Cancel too
    if (QAccessible::isActive()) {
        QEventLoop answering;
        QTimer::singleShot(ScreenReaderMs, &answering, &QEventLoop::quit);
        answering.exec();
    }
    return !window_->wasCanceled();
}

}  // namespace tmv14

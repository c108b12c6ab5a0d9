#include "ui/device_change.h"

#include <QSocketNotifier>

#include "link/device_watch.h"
#include "link/sim_adapter.h"

namespace tmv14 {

UdevDeviceChangeSource::UdevDeviceChangeSource(QObject* parent)
    : DeviceChangeSource(parent), watch_(std::make_unique<UdevDeviceWatch>()) {
    if (watch_->FileDescriptor() < 0) {
        return;
    }
    notifier_ = new QSocketNotifier(watch_->FileDescriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (watch_->TakeEvents()) {
            emit deviceChanged();
        }
    });
}

UdevDeviceChangeSource::~UdevDeviceChangeSource() = default;

SimDeviceChangeSource::SimDeviceChangeSource(SimAdapter& adapter, QObject* parent)
    : DeviceChangeSource(parent), adapter_(adapter) {
    adapter_.SetDeviceChangeListener([this] {
        QMetaObject::invokeMethod(this, &DeviceChangeSource::deviceChanged, Qt::QueuedConnection);
    });
}

SimDeviceChangeSource::~SimDeviceChangeSource() {
    adapter_.SetDeviceChangeListener({});
}

}  // namespace tmv14

// The configurator's start-up as the program does it, over the simulated adapter.
#include "link/device_watch.h"
#include "link/sim_adapter.h"
#include "startup_child.h"
#include "ui/device_change.h"
#include "ui/dialog/main_dialog.h"
#include "ui/images.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(tmv14::LoadApplicationIcon());
    tmv14::SimAdapter adapter;
    tmv14::SimDeviceWatch watch(adapter);
    tmv14::WatchedDeviceChanges deviceChanges(watch);
    tmv14::VER36UvadariradAza dialog(adapter, deviceChanges);
    return RunUntilShown(application, dialog);
}

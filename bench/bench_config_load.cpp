// Time of Open Config through the main dialog for a normal file and for a 50 MB file whose
// keys come last, over the simulated adapter. Usage: bench_config_load [runs]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QMenuBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "link/sim_adapter.h"
#include "ui/device_change.h"
#include "ui/file_dialog.h"
#include "ui/main_dialog.h"

namespace {

double MedianMs(tmv14::VER36UvadariradAza& dialog, const QString& path, int runs) {
    auto* open =
        dialog.layout()->menuBar()->findChild<QAction*>(QStringLiteral("ID_FILE_OPENCONFIG"));
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        tmv14::FileDialog::SetNextFileName(path);
        QElapsedTimer timer;
        timer.start();
        open->trigger();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir dir;
    const QByteArray keys =
        "[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\nscene=3\n"
        "[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\nmode=3\nscene=7\n";
    QFile normal(dir.filePath("normal.cfg"));
    normal.open(QIODevice::WriteOnly);
    normal.write(keys);
    normal.close();
    QFile big(dir.filePath("big.cfg"));
    big.open(QIODevice::WriteOnly);
    const QByteArray noise = "[noise]\nkey=value value value value value value value\n";
    for (qint64 size = 0; size < (50 << 20); size += noise.size())
        big.write(noise);
    big.write(keys);
    big.close();

    tmv14::SimAdapter adapter;
    tmv14::SimDeviceChangeSource deviceChanges(adapter);
    tmv14::VER36UvadariradAza dialog(adapter, deviceChanges);
    std::printf("normal file (%lld bytes): %8.3f ms (median of %d)\n",
                static_cast<long long>(normal.size()), MedianMs(dialog, normal.fileName(), runs),
                runs);
    std::printf("50 MB file (%lld bytes): %8.1f ms (median of %d)\n",
                static_cast<long long>(big.size()), MedianMs(dialog, big.fileName(), runs), runs);
    return 0;
}

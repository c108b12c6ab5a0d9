// Time of Open Config through the main dialog for a normal file and for 50 MB files (ASCII and
// UTF-16) whose keys come last, over the simulated adapter. Usage: bench_config_load [runs]
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QMenuBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

#include "link/device_watch.h"
#include "link/sim_adapter.h"
#include "ui/device_change.h"
#include "ui/dialog/main_dialog.h"
#include "ui/widgets/file_dialog.h"

namespace {

double CpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Prints the median wall time of opening `path`, and the CPU time of that run: on a busy
// machine the wall time also counts the time other processes had the processor.
void Measure(tmv14::VER36UvadariradAza& dialog, const char* what, const QString& path, int runs) {
    auto* open =
        dialog.layout()->menuBar()->findChild<QAction*>(QStringLiteral("ID_FILE_OPENCONFIG"));
    std::vector<std::pair<double, double>> times;  // wall, CPU
    for (int run = 0; run < runs; ++run) {
        tmv14::FileDialog::SetNextFileName(path);
        QElapsedTimer timer;
        const double cpuStart = CpuMs();
        timer.start();
        open->trigger();
        times.emplace_back(static_cast<double>(timer.nsecsElapsed()) / 1e6, CpuMs() - cpuStart);
    }
    std::sort(times.begin(), times.end());
    const auto [wall, cpu] = times[times.size() / 2];
    std::printf("%s (%lld bytes): %8.3f ms, CPU %8.3f ms (median of %d)\n", what,
                static_cast<long long>(QFileInfo(path).size()), wall, cpu, runs);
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
    // The same in UTF-16 LE with its byte-order mark: 50 MB of text, twice the bytes.
    auto utf16 = [](const QByteArray& ascii) {
        QByteArray units(ascii.size() * 2, '\0');
        for (qsizetype i = 0; i < ascii.size(); ++i)
            units[2 * i] = ascii[i];
        return units;
    };
    QFile wide(dir.filePath("wide.cfg"));
    wide.open(QIODevice::WriteOnly);
    wide.write("\xFF\xFE");
    const QByteArray wideNoise = utf16(noise);
    for (qint64 size = 0; size < (50 << 20); size += wideNoise.size())
        wide.write(wideNoise);
    wide.write(utf16(keys));
    wide.close();

    tmv14::SimAdapter adapter;
    tmv14::SimDeviceWatch watch(adapter);
    tmv14::WatchedDeviceChanges deviceChanges(watch);
    tmv14::VER36UvadariradAza dialog(adapter, deviceChanges);
    Measure(dialog, "normal file", normal.fileName(), runs);
    Measure(dialog, "50 MB file", big.fileName(), runs);
    Measure(dialog, "50 MB UTF-16 file", wide.fileName(), runs);
    return 0;
}

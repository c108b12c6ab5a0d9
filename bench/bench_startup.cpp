// Time from process start to the dialog's first paint, and peak memory, of the configurator
// against a bare QDialog program, alternating runs of both.
// Usage: bench_startup [runs]   (headless: QT_QPA_PLATFORM defaults to offscreen)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double shownMs;
    long peakKiB;
};

// Runs `program`, waits for its "shown" line and its end.
bool RunOnce(const std::string& program, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    std::string output;
    char buffer[64];
    ssize_t count = 0;
    while (output.find("shown") == std::string::npos &&
           (count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<std::size_t>(count));
    }
    sample.shownMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakKiB = usage.ru_maxrss;
    return output.find("shown") != std::string::npos && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string directory(argv[0]);
    directory = directory.substr(0, directory.rfind('/') + 1);
    const std::string programs[] = {directory + "startup_child_bare",
                                    directory + "startup_child_configurator"};
    std::vector<double> times[2], memory[2];
    for (int run = 0; run < runs + 1; ++run) {  // the first round warms the file cache
        for (int which = 0; which < 2; ++which) {
            Sample sample{};
            if (!RunOnce(programs[which], sample)) {
                std::fprintf(stderr, "%s did not show its dialog\n", programs[which].c_str());
                return 1;
            }
            if (run > 0) {
                times[which].push_back(sample.shownMs);
                memory[which].push_back(static_cast<double>(sample.peakKiB));
            }
        }
    }
    const char* names[] = {"bare QDialog", "configurator"};
    for (int which = 0; which < 2; ++which) {
        std::printf("%-13s start to shown %7.1f ms (median of %d)  peak memory %7.0f KiB\n",
                    names[which], Median(times[which]), runs, Median(memory[which]));
    }
    std::printf("ratio         time %.2f x  memory %.2f x\n", Median(times[1]) / Median(times[0]),
                Median(memory[1]) / Median(memory[0]));
    return 0;
}

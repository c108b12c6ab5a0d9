// Time from process start to the dialog's first paint and to the end of its first complete
// frame, and peak memory, of the configurator against a bare QDialog program, alternating runs
// of both.
// Usage: bench_startup [runs]   (headless: QT_QPA_PLATFORM defaults to offscreen; pin it with
// taskset -c N to choose the core)
#include <fcntl.h>
#include <sched.h>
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
    double drawnMs;
    long peakKiB;
};

// Runs `program`, waits for its "shown" and "drawn" lines and its end.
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
    auto elapsedMs = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    while (output.find("drawn") == std::string::npos &&
           (count = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        const bool shownBefore = output.find("shown") != std::string::npos;
        output.append(buffer, static_cast<std::size_t>(count));
        if (!shownBefore && output.find("shown") != std::string::npos) {
            sample.shownMs = elapsedMs();
        }
    }
    sample.drawnMs = elapsedMs();
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakKiB = usage.ru_maxrss;
    return output.find("drawn") != std::string::npos && WIFEXITED(status) &&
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
    // Every run on the core the bench started on: cores of a shared machine can differ in speed
    // by half, which splits unpinned samples into two groups and makes medians jump.
    cpu_set_t core;
    CPU_ZERO(&core);
    CPU_SET(sched_getcpu(), &core);
    sched_setaffinity(0, sizeof core, &core);
    std::string directory(argv[0]);
    directory = directory.substr(0, directory.rfind('/') + 1);
    const std::string programs[] = {directory + "startup_child_bare",
                                    directory + "startup_child_configurator"};
    std::vector<double> shown[2], drawn[2], memory[2];
    for (int run = 0; run < runs + 1; ++run) {  // the first round warms the file cache
        for (int which = 0; which < 2; ++which) {
            Sample sample{};
            if (!RunOnce(programs[which], sample)) {
                std::fprintf(stderr, "%s did not show its dialog\n", programs[which].c_str());
                return 1;
            }
            if (run > 0) {
                shown[which].push_back(sample.shownMs);
                drawn[which].push_back(sample.drawnMs);
                memory[which].push_back(static_cast<double>(sample.peakKiB));
            }
        }
    }
    const char* names[] = {"bare QDialog", "configurator"};
    for (int which = 0; which < 2; ++which) {
        std::printf(
            "%-13s start to shown %7.1f ms, to drawn %7.1f ms (medians of %d)  peak "
            "memory %7.0f KiB\n",
            names[which], Median(shown[which]), Median(drawn[which]), runs, Median(memory[which]));
    }
    std::printf("ratio         time %.2f x  memory %.2f x  (time to drawn %.2f x)\n",
                Median(shown[1]) / Median(shown[0]), Median(memory[1]) / Median(memory[0]),
                Median(drawn[1]) / Median(drawn[0]));
    return 0;
}

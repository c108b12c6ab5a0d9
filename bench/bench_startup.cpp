// Time from process start to the dialog's first paint and to the end of its first complete
// frame, and peak memory, of the configurator against a bare QDialog program, alternating runs.
// A second yardstick, the bare QDialog at the configurator's window size, tells the cost of the
// window's size (its backing store) from the cost of what the configurator shows in it.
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
    int width;  // of the window, from the "shown" line
    int height;
};

// Runs `program` with `arguments`, waits for its "shown" and "drawn" lines and its end.
bool RunOnce(const std::string& program, std::vector<std::string> arguments, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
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
    const bool sized =
        std::sscanf(output.c_str(), "shown %dx%d", &sample.width, &sample.height) == 2 &&
        sample.width > 0 && sample.height > 0;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    sample.peakKiB = usage.ru_maxrss;
    return sized && output.find("drawn") != std::string::npos && WIFEXITED(status) &&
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
    const std::string bare = directory + "startup_child_bare";
    const std::string configurator = directory + "startup_child_configurator";
    enum { Bare, Configurator, BareSized, Programs };
    std::vector<double> shown[Programs], drawn[Programs], memory[Programs];
    Sample configuratorWindow{};
    for (int run = 0; run < runs + 1; ++run) {  // the first round warms the file cache
        for (int which = 0; which < Programs; ++which) {
            const std::string& program = which == Configurator ? configurator : bare;
            std::vector<std::string> arguments;
            if (which == BareSized) {
                arguments = {std::to_string(configuratorWindow.width),
                             std::to_string(configuratorWindow.height)};
            }
            Sample sample{};
            if (!RunOnce(program, arguments, sample)) {
                std::fprintf(stderr, "%s did not show its dialog\n", program.c_str());
                return 1;
            }
            if (which == Configurator) {
                configuratorWindow = sample;
            }
            if (run > 0) {
                shown[which].push_back(sample.shownMs);
                drawn[which].push_back(sample.drawnMs);
                memory[which].push_back(static_cast<double>(sample.peakKiB));
            }
        }
    }
    const char* names[] = {"bare QDialog", "configurator", "bare, same size"};
    for (int which = 0; which < Programs; ++which) {
        std::printf(
            "%-15s start to shown %7.1f ms, to drawn %7.1f ms (medians of %d)  peak "
            "memory %7.0f KiB\n",
            names[which], Median(shown[which]), Median(drawn[which]), runs, Median(memory[which]));
    }
    for (int yardstick : {Bare, BareSized}) {
        std::printf("ratio to %-15s time %.2f x  memory %.2f x  (time to drawn %.2f x)\n",
                    names[yardstick], Median(shown[Configurator]) / Median(shown[yardstick]),
                    Median(memory[Configurator]) / Median(memory[yardstick]),
                    Median(drawn[Configurator]) / Median(drawn[yardstick]));
    }
    std::printf("window of %dx%d device-independent pixels\n", configuratorWindow.width,
                configuratorWindow.height);
    return 0;
}

// Wall time of tmv14ctl read, write and a commissioning run against the simulator at 1 ms per
// transfer, against the protocol's floor (transfers x 1 ms, plus the pause after a write); the
// same run from a plan with its record, and the check of a finished building's plan. The
// process start (tmv14ctl --version) is measured and reported on its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/connect.h"
#include "link/sim_adapter.h"
#include "link/transactions.h"

using namespace tmv14;
using Clock = std::chrono::steady_clock;
extern char** environ;

namespace {

constexpr int Runs = 30;
constexpr int BenchGateways = 20;

std::filesystem::path Tool;

// Runs tmv14ctl with `arguments`, output discarded; returns the wall time in ms, -1 on failure.
double RunTool(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>(Tool.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    int status = 0;
    const bool ran =
        posix_spawn(&pid, Tool.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
        waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return ran ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
}

double Fastest(const std::vector<std::string>& arguments) {
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        times.push_back(RunTool(arguments));
        if (times.back() < 0) {
            std::fprintf(stderr, "tmv14ctl failed\n");
            std::exit(1);
        }
    }
    // The fastest run is the one least disturbed by other work on the machine.
    return std::ranges::min(times);
}

// The floor of what a command does on the bus, counted on a simulator without latency: the
// scan, then the read first (read, write) and the write with its pause (write, commission).
double FloorMs(bool readFirst, bool write) {
    SimAdapter sim;
    const ConnectResult connected = ConnectGateway(sim);
    if (readFirst) {
        ReadRegisterBlock(sim, connected.handle, *connected.gateway);
    }
    if (write) {
        WriteRegisterBlock(sim, connected.handle, *connected.gateway, {0x34, 0x18, 0x85, 0x8A});
    }
    double floor = 0;
    for (const auto& call : sim.Transcript()) {
        floor += call.op == SimCall::Op::Read || call.op == SimCall::Op::Write ? 1.0 : 0.0;
        floor += call.op == SimCall::Op::Pause ? call.result : 0.0;
    }
    return floor;
}

void Report(const char* what, double wall, double start, double floor) {
    std::printf("%-22s wall %8.2f ms  start %6.2f ms  floor %8.2f ms  overhead %5.2f%%\n", what,
                wall, start, floor, 100.0 * (wall - start - floor) / floor);
}

}  // namespace

int main() {
    Tool = std::filesystem::canonical("/proc/self/exe").parent_path() / "tmv14ctl";
    const std::filesystem::path config = std::filesystem::temp_directory_path() /
                                         ("bench_tmv14ctl_" + std::to_string(getpid()) + ".cfg");
    std::ofstream(config) << "[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\n"
                             "scene=3\n[switch_1]\naddress_type=2\naddress=0\ngroup=5\n"
                             "dapc_cmd=0\nmode=3\nscene=7\n";

    const double start = Fastest({"--version"});
    std::printf("process start (tmv14ctl --version): fastest %.2f ms of %d runs\n", start, Runs);
    Report("read", Fastest({"--simulate=latency=1", "read"}), start, FloorMs(true, false));
    Report("write", Fastest({"--simulate=latency=1", "write", config.string()}), start,
           FloorMs(true, true));

    std::string bench = "latency=1,bench=ok";
    for (int i = 1; i < BenchGateways; ++i) {
        bench += "+ok";
    }
    const double run = RunTool({"--simulate=" + bench, "commission", config.string(), "--count",
                                std::to_string(BenchGateways)});
    const double perGateway = (run - start) / BenchGateways;
    std::printf(
        "commission, %d gateways: %.2f ms in all, per gateway %.2f ms  floor %.2f ms  "
        "overhead %5.2f%%\n",
        BenchGateways, run, perGateway, FloorMs(false, true),
        100.0 * (perGateway - FloorMs(false, true)) / FloorMs(false, true));

    // The same gateways from a plan, each row flushed to the record before the next.
    const std::filesystem::path folder = config.parent_path();
    const std::filesystem::path plan = folder / ("bench_plan_" + std::to_string(getpid()) + ".csv");
    const std::filesystem::path record = plan.string() + ".record";
    const auto writePlan = [&](int rows) {
        std::ofstream out(plan);
        out << "label,config\n";
        for (int row = 1; row <= rows; ++row) {
            out << "Room " << row << ',' << config.filename().string() << '\n';
        }
    };
    writePlan(BenchGateways);
    const double planned = RunTool({"--simulate=" + bench, "commission", "--plan", plan.string(),
                                    "--record", record.string()});
    std::printf("commission --plan --record, %d gateways: per gateway %.2f ms (%.2f ms more)\n",
                BenchGateways, (planned - start) / BenchGateways, (planned - run) / BenchGateways);
    // A building's plan, finished: what checking it and reading its record costs on each start.
    constexpr int BuildingRows = 1000;
    writePlan(BuildingRows);
    std::filesystem::remove(record);
    {
        std::ofstream out(record);
        out << "label,time,adapter,address,registers,settings,outcome\r\n";
        for (int row = 1; row <= BuildingRows; ++row) {
            out << "Room " << row << ",t,a,0x10,34 18 85 8A,s,verified\r\n";
        }
    }
    std::printf("a finished plan of %d rows, checked: fastest %.2f ms\n", BuildingRows,
                Fastest({"--simulate=bench=ok", "commission", "--plan", plan.string(), "--record",
                         record.string()}));
    std::filesystem::remove(plan);
    std::filesystem::remove(record);
    std::filesystem::remove(config);
    return 0;
}

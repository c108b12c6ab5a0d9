/*
 * Finds the I2C bus nodes a user can choose from and opens one of them. Opening checks the path in
 * stages, first what lies there, then whether it opens, then what the bus can do, and each stage
 * that fails leaves its own line in the problem text. Listing reads sysfs only and opens no bus
 * node, so a listed bus may still be refused on opening.
 */
#include "link/i2c_bus_open.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

namespace tmv14 {
namespace {

constexpr std::string_view BusPrefix = "i2c-";

}  // namespace

OpenedI2cBus OpenI2cBus(I2cDevSystem& system, const std::string& path, std::string& problem) {
    // Taken before the open because a refused open yields no node to ask, and the permission
    // message needs the owning group.
    const auto info = system.Stat(path);
    const std::string notABus = path + ": not an I2C bus node";
    if (!info) {
        problem = path + ": no such I2C bus node (is the i2c-dev module loaded?)";
        return {};
    }
    if (!info->characterDevice) {
        problem = notABus;
        return {};
    }
    int error = 0;
    auto node = system.Open(path, error);
    if (node) {
        const auto functions = node->Functionality();
        if (!functions) {
            problem = notABus;
            return {};
        }
        if (*functions & I2C_FUNC_I2C) {
            return {std::move(node), I2cDialect::Plain};
        }
        // All four bits must be present; a bare nonzero test would accept a bus that has only some
        // of them.
        if ((*functions & SmbusFunctionsNeeded) == SmbusFunctionsNeeded) {
            return {std::move(node), I2cDialect::Smbus};
        }
        problem = path +
                  ": this bus offers neither plain I2C transfers nor the SMBus transfers the "
                  "gateway needs (send and receive byte, I2C block write and read)";
        return {};
    }
    if (error == EACCES || error == EPERM) {
        const std::string group = system.GroupName(info->group);
        problem = path + ": permission denied";
        if (!group.empty()) {
            problem += "; it belongs to the group '" + group + "': join it (sudo usermod -aG " +
                       group + " $USER) and log in again";
        }
    } else {
        problem = path + ": " + std::generic_category().message(error);
    }
    return {};
}

std::vector<I2cBusEntry> ListI2cBuses(const std::filesystem::path& classDirectory) {
    std::vector<std::pair<int, I2cBusEntry>> numbered;
    std::error_code listError;
    for (const auto& entry : std::filesystem::directory_iterator(classDirectory, listError)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(BusPrefix)) {
            continue;
        }
        int number = 0;
        const char* end = name.data() + name.size();
        const auto [stop, error] = std::from_chars(name.data() + BusPrefix.size(), end, number);
        // The number must fill the rest of the name: i2c-10 gives 10, while i2c-1a stops early and
        // is skipped.
        if (error != std::errc{} || stop != end) {
            continue;
        }
        std::string busName;
        std::ifstream nameFile(entry.path() / "name");
        std::getline(nameFile, busName);
        numbered.push_back({number, {"/dev/" + name, busName}});
    }
    // Sorted by number, since by text i2c-10 would come before i2c-2.
    std::ranges::sort(numbered, {}, &std::pair<int, I2cBusEntry>::first);
    std::vector<I2cBusEntry> buses;
    for (auto& [number, bus] : numbered) {
        buses.push_back(std::move(bus));
    }
    return buses;
}

}  // namespace tmv14

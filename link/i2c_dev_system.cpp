/*
 * Wraps the Linux system calls made on an I2C bus node: looking at a path, opening it, and the
 * ioctls behind plain and SMBus transfers. The system object opens a path and hands out a node
 * object that owns the file descriptor until it is destroyed. Each node keeps its own copy of the
 * ioctl function, so it does not need the system object to stay alive. Transfers report failure as
 * an errno value, lookups as nullopt or an empty result.
 */
#include "link/i2c_dev_system.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace tmv14 {
namespace {

I2cNodeInfo InfoOf(const struct stat& status) {
    return I2cNodeInfo{status.st_dev, status.st_ino, status.st_gid, S_ISCHR(status.st_mode)};
}

int SystemIoctl(int fd, unsigned long request, unsigned long argument) {
    return ::ioctl(fd, request, argument);
}

unsigned long Argument(void* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

class LinuxBusNode final : public I2cBusNode {
public:
    // Takes over `fd`, which must be open: the destructor closes it without a check.
    LinuxBusNode(int fd, IoctlCall ioctl) : fd_(fd), ioctl_(std::move(ioctl)) {}
    ~LinuxBusNode() override { ::close(fd_); }

    int Transfer(std::span<i2c_msg> messages) override {
        i2c_rdwr_ioctl_data data{messages.data(), static_cast<__u32>(messages.size())};
        const int done = ioctl_(fd_, I2C_RDWR, Argument(&data));
        if (done < 0) {
            return errno;
        }
        // I2C_RDWR returns how many messages were done. With two messages a result of 1 is a
        // partial transfer; errno is not set for that, so EIO stands for it.
        return done == static_cast<int>(messages.size()) ? 0 : EIO;
    }

    // The address is state of the open node, not part of the transfer, so it is set before each
    // one. Calls on one node must therefore not overlap.
    int Smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
              std::uint32_t size, i2c_smbus_data* data) override {
        // A device a kernel driver has claimed is not the gateway: never I2C_SLAVE_FORCE.
        if (ioctl_(fd_, I2C_SLAVE, address) < 0) {
            // EBUSY when a kernel driver is bound to the address; no transfer is tried then.
            return errno;
        }
        // The request only points at `data`, and the bytes of a read come back through that
        // pointer.
        i2c_smbus_ioctl_data request{readWrite, command, size, data};
        return ioctl_(fd_, I2C_SMBUS, Argument(&request)) < 0 ? errno : 0;
    }

    std::optional<unsigned long> Functionality() override {
        unsigned long functions = 0;
        if (ioctl_(fd_, I2C_FUNCS, Argument(&functions)) < 0) {
            return std::nullopt;
        }
        return functions;
    }

    int SetTimeout(unsigned long tenMilliseconds) override {
        return ioctl_(fd_, I2C_TIMEOUT, tenMilliseconds) < 0 ? errno : 0;
    }

    I2cNodeInfo Identity() override {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            // All fields stay zero and characterDevice false when fstat fails.
            return {};
        }
        return InfoOf(status);
    }

private:
    int fd_;
    IoctlCall ioctl_;
};

class LinuxI2cDevSystem final : public I2cDevSystem {
public:
    explicit LinuxI2cDevSystem(IoctlCall ioctl) : ioctl_(std::move(ioctl)) {}

    std::optional<I2cNodeInfo> Stat(const std::string& path) override {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            return std::nullopt;
        }
        return InfoOf(status);
    }

    std::unique_ptr<I2cBusNode> Open(const std::string& path, int& error) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            // `error` is written only on failure; after a successful open it keeps the caller's
            // value.
            error = errno;
            return nullptr;
        }
        // An empty function tests false, which selects the real ioctl.
        return std::make_unique<LinuxBusNode>(fd, ioctl_ ? ioctl_ : SystemIoctl);
    }

    std::string GroupName(std::uint32_t group) override {
        // The strings of `entry` lie in this buffer, so the name is copied into the returned
        // string before the buffer goes. An entry too large for it gives an empty name.
        std::vector<char> scratch(4096);
        struct group entry {};
        struct group* found = nullptr;
        // An unknown group is no error to getgrgid_r: it returns 0 and leaves `found` null, so
        // both are tested.
        if (::getgrgid_r(group, &entry, scratch.data(), scratch.size(), &found) != 0 || !found) {
            return {};
        }
        return found->gr_name;
    }

private:
    IoctlCall ioctl_;
};

}  // namespace

std::unique_ptr<I2cDevSystem> MakeLinuxI2cDevSystem(IoctlCall ioctl) {
    return std::make_unique<LinuxI2cDevSystem>(std::move(ioctl));
}

}  // namespace tmv14

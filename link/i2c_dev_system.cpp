#include "link/i2c_dev_system.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tmv14 {
namespace {

I2cNodeInfo InfoOf(const struct stat& status) {
    return I2cNodeInfo{status.st_dev, status.st_ino, status.st_gid, S_ISCHR(status.st_mode)};
}

class LinuxBusNode final : public I2cBusNode {
public:
    explicit LinuxBusNode(int fd) : fd_(fd) {}
    ~LinuxBusNode() override { ::close(fd_); }

    int Transfer(std::span<i2c_msg> messages) override {
        i2c_rdwr_ioctl_data data{messages.data(), static_cast<__u32>(messages.size())};
        const int done = ::ioctl(fd_, I2C_RDWR, &data);
        if (done < 0) {
            return errno;
        }
        return done == static_cast<int>(messages.size()) ? 0 : EIO;
    }

    int Smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
              std::uint32_t size, i2c_smbus_data* data) override {
        if (::ioctl(fd_, I2C_SLAVE, static_cast<unsigned long>(address)) < 0) {
            return errno;
        }
        i2c_smbus_ioctl_data request{readWrite, command, size, data};
        return ::ioctl(fd_, I2C_SMBUS, &request) < 0 ? errno : 0;
    }

    std::optional<unsigned long> Functionality() override {
        unsigned long functions = 0;
        if (::ioctl(fd_, I2C_FUNCS, &functions) < 0) {
            return std::nullopt;
        }
        return functions;
    }

    int SetTimeout(unsigned long tenMilliseconds) override {
        return ::ioctl(fd_, I2C_TIMEOUT, tenMilliseconds) < 0 ? errno : 0;
    }

    I2cNodeInfo Identity() override {
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            return {};
        }
        return InfoOf(status);
    }

private:
    int fd_;
};

class LinuxI2cDevSystem final : public I2cDevSystem {
public:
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
            error = errno;
            return nullptr;
        }
        return std::make_unique<LinuxBusNode>(fd);
    }

    std::string GroupName(std::uint32_t group) override {
        std::vector<char> scratch(4096);
        struct group entry {};
        struct group* found = nullptr;
        if (::getgrgid_r(group, &entry, scratch.data(), scratch.size(), &found) != 0 || !found) {
            return {};
        }
        return found->gr_name;
    }
};

}  // namespace

std::unique_ptr<I2cDevSystem> MakeLinuxI2cDevSystem() {
    return std::make_unique<LinuxI2cDevSystem>();
}

}  // namespace tmv14

#pragma once

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "link/connect.h"
#include "link/i2c_bus_open.h"
#include "link/i2c_dev_transport.h"
#include "link/sim_bus.h"
#include "model/register_codec.h"

// The i2c-dev system calls in front of the simulator's I2C bus: one bus node at `NodePath`
// whose I2C_RDWR messages reach a SimI2cBus (no device: ENXIO, the NACK). Every ioctl is kept
// as a line: "10 W 08 54" (address, direction, bytes written), "10 R 4" (bytes asked for),
// followed by " ENXIO" and the like when it failed; "TIMEOUT 100" for I2C_TIMEOUT. SMBus
// transfers, on a bus whose `functions` lack I2C_FUNC_I2C, are kept as "10 SEND 08",
// "10 RECV", "10 WBLK 08 54 86" (command, then data) and "10 RBLK 08 4" (command, length).
class SimI2cDevSystem final : public tmv14::I2cDevSystem {
public:
    static constexpr const char* NodePath = "/dev/i2c-7";

    explicit SimI2cDevSystem(const std::vector<int>& deviceAddresses = {0x10})
        : bus(deviceAddresses) {}

    tmv14::SimI2cBus bus;
    std::vector<std::string> ioctls;
    // Asked before each message goes on the bus: an errno value fails it, 0 lets it through.
    std::function<int(const i2c_msg&)> fault;
    // What I2C_FUNCS answers; nullopt: the ioctl fails, as on a node that is no I2C bus.
    std::optional<unsigned long> functions = I2C_FUNC_I2C | tmv14::SmbusFunctionsNeeded;
    bool present = true;
    bool characterDevice = true;
    int openError = 0;                // open() fails with this errno value
    std::function<void()> afterOpen;  // runs once open() has succeeded
    // An I2C block read delivers this many bytes fewer than asked for, and says so.
    std::uint8_t blockShortBy = 0;
    std::uint32_t group = 998;
    std::string groupName = "i2c";

    // The bridge is plugged out: the node disappears and open nodes fail with ENODEV.
    void RemoveNode() { present = false; }
    // The bridge is plugged out and in again: a new node at the same path.
    void ReplaceNode() {
        present = true;
        ++inode_;
    }

    std::optional<tmv14::I2cNodeInfo> Stat(const std::string& path) override {
        if (path != NodePath || !present) {
            return std::nullopt;
        }
        return tmv14::I2cNodeInfo{1, inode_, group, characterDevice};
    }

    std::unique_ptr<tmv14::I2cBusNode> Open(const std::string& path, int& error) override {
        error = !Stat(path) ? ENOENT : openError;
        if (error) {
            return nullptr;
        }
        auto node = std::make_unique<Node>(*this, inode_);
        if (afterOpen) {
            afterOpen();
        }
        return node;
    }

    std::string GroupName(std::uint32_t id) override { return id == group ? groupName : ""; }

private:
    class Node final : public tmv14::I2cBusNode {
    public:
        Node(SimI2cDevSystem& system, std::uint64_t inode) : system_(system), inode_(inode) {}

        int Transfer(std::span<i2c_msg> messages) override {
            for (i2c_msg& message : messages) {
                const int error = system_.Carry(message, inode_);
                if (error) {
                    return error;
                }
            }
            return 0;
        }
        int Smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
                  std::uint32_t size, i2c_smbus_data* data) override {
            return system_.CarrySmbus(address, readWrite, command, size, data, inode_);
        }
        std::optional<unsigned long> Functionality() override { return system_.functions; }
        int SetTimeout(unsigned long tenMilliseconds) override {
            system_.ioctls.push_back("TIMEOUT " + std::to_string(tenMilliseconds));
            return 0;
        }
        tmv14::I2cNodeInfo Identity() override {
            return {1, inode_, system_.group, system_.characterDevice};
        }

    private:
        SimI2cDevSystem& system_;
        std::uint64_t inode_;
    };

    int Carry(i2c_msg& message, std::uint64_t inode) {
        char head[16];
        const bool read = message.flags & I2C_M_RD;
        std::snprintf(head, sizeof head, "%02X %c", message.addr, read ? 'R' : 'W');
        std::string line = head;
        if (read) {
            line += " " + std::to_string(message.len);
        } else {
            for (int i = 0; i < message.len; ++i) {
                std::snprintf(head, sizeof head, " %02X", message.buf[i]);
                line += head;
            }
        }
        int error = fault ? fault(message) : 0;
        if (!error && !(functions.value_or(0) & I2C_FUNC_I2C)) {
            error = EOPNOTSUPP;  // an SMBus-only bus has no I2C_RDWR
        }
        if (!error && (!present || inode != inode_)) {
            error = ENODEV;
        }
        if (!error) {
            const bool acknowledged = read ? bus.Read(message.addr, message.buf, message.len)
                                           : bus.Write(message.addr, message.buf, message.len);
            error = acknowledged ? 0 : ENXIO;
        }
        if (error) {
            line += std::string(" ") + ErrorName(error);
        }
        ioctls.push_back(line);
        return error;
    }

    // The bytes an SMBus transfer puts on the wire, carried as I2C messages would be.
    int CarrySmbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
                   std::uint32_t size, i2c_smbus_data* data, std::uint64_t inode) {
        const bool read = readWrite == I2C_SMBUS_READ;
        char head[16];
        std::snprintf(head, sizeof head, "%02X ", address);
        std::string line = head;
        std::vector<std::uint8_t> written;
        std::uint8_t readCount = 0;
        if (size == I2C_SMBUS_BYTE) {
            line += read ? "RECV" : "SEND";
            if (!read) {
                written = {command};
            }
            readCount = read ? 1 : 0;
        } else if (size == I2C_SMBUS_I2C_BLOCK_DATA) {
            line += read ? "RBLK" : "WBLK";
            written = {command};
            if (read) {
                readCount = data->block[0];
            } else {
                written.insert(written.end(), data->block + 1, data->block + 1 + data->block[0]);
            }
        }
        for (std::uint8_t byte : written) {
            std::snprintf(head, sizeof head, " %02X", byte);
            line += head;
        }
        if (read && size == I2C_SMBUS_I2C_BLOCK_DATA) {
            line += " " + std::to_string(readCount);
        }
        int error = 0;
        if (!present || inode != inode_) {
            error = ENODEV;
        }
        if (!error) {
            bool acknowledged =
                written.empty() || bus.Write(address, written.data(), written.size());
            if (acknowledged && readCount > 0) {
                std::uint8_t* into = size == I2C_SMBUS_BYTE ? &data->byte : data->block + 1;
                acknowledged = bus.Read(address, into, readCount);
            }
            if (acknowledged && read && size == I2C_SMBUS_I2C_BLOCK_DATA) {
                const std::uint8_t delivered = readCount - blockShortBy;
                std::fill(data->block + 1 + delivered, data->block + 1 + readCount, 0);
                data->block[0] = delivered;
            }
            error = acknowledged ? 0 : ENXIO;
        }
        if (error) {
            line += std::string(" ") + ErrorName(error);
        }
        ioctls.push_back(line);
        return error;
    }

    static const char* ErrorName(int error) {
        switch (error) {
            case ENXIO:
                return "ENXIO";
            case EREMOTEIO:
                return "EREMOTEIO";
            case EIO:
                return "EIO";
            case ETIMEDOUT:
                return "ETIMEDOUT";
            case EAGAIN:
                return "EAGAIN";
            case ENODEV:
                return "ENODEV";
            case EOPNOTSUPP:
                return "EOPNOTSUPP";
            default:
                return "E?";
        }
    }

    std::uint64_t inode_ = 1;
};

// The lines as QStrings, for QCOMPARE.
inline QStringList Lines(const std::vector<std::string>& lines) {
    QStringList list;
    for (const auto& line : lines) {
        list << QString::fromStdString(line);
    }
    return list;
}

// The i2c-dev driver over a SimI2cDevSystem, with the problems it reports.
struct DriverOnSimBus {
    explicit DriverOnSimBus(const std::vector<int>& devices = {0x10}) {
        auto owned = std::make_unique<SimI2cDevSystem>(devices);
        system = owned.get();
        adapter = tmv14::MakeI2cDevAdapter(
            std::move(owned), SimI2cDevSystem::NodePath,
            [this](const std::string& problem) { problems.push_back(problem); });
    }
    // Connects and forgets the connect's ioctls.
    tmv14::ConnectResult Connect() {
        const auto result = tmv14::ConnectGateway(*adapter);
        system->ioctls.clear();
        return result;
    }
    tmv14::RegisterBlock Registers(int address = 0x10) {
        const auto& registers = system->bus.Device(address)->registers;
        return tmv14::BlockOfBytes(registers.data() + tmv14::RegisterBlockFirstRegister);
    }
    void Hold(const tmv14::RegisterBlock& block, int address = 0x10) {
        auto& registers = system->bus.Device(address)->registers;
        std::ranges::copy(tmv14::RegisterBytes(block),
                          registers.begin() + tmv14::RegisterBlockFirstRegister);
    }
    SimI2cDevSystem* system;
    std::unique_ptr<tmv14::Adapter> adapter;
    std::vector<std::string> problems;
};

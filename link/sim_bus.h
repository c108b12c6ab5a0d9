#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace tmv14 {

// A device on the simulated I2C bus: a register for every value of its 8-bit register pointer.
// The first data byte of a write sets the pointer; further bytes are stored from there on, and
// reads continue from the pointer.
struct SimI2cDevice {
    static constexpr std::size_t RegisterCount = std::size_t{1} << 8;
    std::array<std::uint8_t, RegisterCount> registers{};
    std::uint8_t pointer = 0;
};

// The devices on a simulated I2C bus, by 7-bit address.
class SimI2cBus {
public:
    explicit SimI2cBus(const std::vector<int>& deviceAddresses);

    // The device at a 7-bit address, or nullptr.
    SimI2cDevice* Device(int address);

    // One write transfer of `count` data bytes to the device at `address`. Returns false (not
    // acknowledged) when no device is there.
    bool Write(int address, const std::uint8_t* data, std::size_t count);

    // One read transfer of `count` bytes from the register pointer on. Returns false (not
    // acknowledged) when no device is there; `data` is then untouched.
    bool Read(int address, std::uint8_t* data, std::size_t count);

private:
    std::map<int, SimI2cDevice> devices_;
};

}  // namespace tmv14

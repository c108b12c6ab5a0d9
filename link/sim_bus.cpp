/*
 * Keeps simulated I2C devices by address, each with registers and a pointer that a write sets and
 * every byte moved advances, so a read starts where the last transfer stopped.
 */
#include "link/sim_bus.h"

namespace tmv14 {

SimI2cBus::SimI2cBus(const std::vector<int>& deviceAddresses) {
    for (int address : deviceAddresses) {
        // Looking the address up creates the device; a repeated address adds nothing.
        devices_[address];
    }
}

SimI2cDevice* SimI2cBus::Device(int address) {
    const auto found = devices_.find(address);
    return found == devices_.end() ? nullptr : &found->second;
}

bool SimI2cBus::Write(int address, const std::uint8_t* data, std::size_t count) {
    SimI2cDevice* device = Device(address);
    if (!device) {
        return false;
    }
    if (count >= 1) {
        // Bytes 0x10, 5, 6 store 5 at 0x10 and 6 at 0x11.
        device->pointer = data[0];
        for (std::size_t i = 1; i < count; ++i) {
            device->registers[device->pointer++] = data[i];
        }
    }
    return true;
}

bool SimI2cBus::Read(int address, std::uint8_t* data, std::size_t count) {
    SimI2cDevice* device = Device(address);
    if (!device) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        data[i] = device->registers[device->pointer++];
    }
    return true;
}

}  // namespace tmv14

#pragma once

#include <compare>
#include <string>

namespace tmv14 {

// A device's 7-bit I2C address, as buses and people name it. The address byte on the wire,
// shifted and with its direction bit, is made from it by link/reports (AddressByte) alone.
class I2cAddress {
public:
    constexpr explicit I2cAddress(int value) : value_(value) {}
    constexpr int Value() const { return value_; }
    constexpr auto operator<=>(const I2cAddress&) const = default;

private:
    int value_;
};

// "0x10", as messages name an address.
std::string AddressText(I2cAddress address);

}  // namespace tmv14

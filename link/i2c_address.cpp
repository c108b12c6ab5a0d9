/*
 * Formats an address for messages, so 16 reads as 0x10.
 */
#include "link/i2c_address.h"

#include "model/hex_text.h"

namespace tmv14 {

std::string AddressText(I2cAddress address) {
    return "0x" + HexDigits(static_cast<unsigned>(address.Value()), 2);
}

}  // namespace tmv14

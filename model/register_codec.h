#pragma once

#include <array>
#include <cstdint>

#include "model/switch_settings.h"

namespace tmv14 {

// The gateway's configuration: registers 8 to 11, moved as one I2C block.
struct RegisterBlock {
    std::uint8_t mode1 = 0;    // register 8, ModeByte of Function 1
    std::uint8_t target1 = 0;  // register 9, TargetByte of Function 1
    std::uint8_t mode2 = 0;    // register 10, ModeByte of Function 2
    std::uint8_t target2 = 0;  // register 11, TargetByte of Function 2

    bool operator==(const RegisterBlock&) const = default;
};
inline constexpr std::uint8_t RegisterBlockFirstRegister = 8;
inline constexpr std::uint8_t RegisterBlockSize = 4;

// The four bytes of `block` in the order of their registers, 8 to 11.
constexpr std::array<std::uint8_t, RegisterBlockSize> RegisterBytes(const RegisterBlock& block) {
    return {block.mode1, block.target1, block.mode2, block.target2};
}
// The block whose registers 8 to 11 hold `bytes`, in that order.
constexpr RegisterBlock BlockOfBytes(const std::uint8_t* bytes) {
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Function 2's mode byte and target byte are the block's last two registers.
inline constexpr std::uint8_t Function2FirstRegister = RegisterBlockFirstRegister + 2;

// Mode byte: ModeCode in bits 0-2, bit 3 unused, scene field in bits 4-7.
namespace ModeByte {
inline constexpr std::uint8_t CodeMask = 0x07;
inline constexpr unsigned SceneShift = 4;
}  // namespace ModeByte

// The ModeCode of a mode byte; codes outside a function's list select no mode.
constexpr int ModeCodeOf(std::uint8_t modeByte) {
    return modeByte & ModeByte::CodeMask;
}
// The scene field of a mode byte: the scene, or the last scene, of a scene mode.
constexpr int SceneFieldOf(std::uint8_t modeByte) {
    return modeByte >> ModeByte::SceneShift;
}
// The mode byte of `code` and `sceneField`, cut to a byte as 8-bit register arithmetic is.
constexpr std::uint8_t ModeByteOf(std::uint32_t code, std::uint32_t sceneField) {
    return static_cast<std::uint8_t>((code | (sceneField << ModeByte::SceneShift)) & 0xFFu);
}

// Target byte: a DALI address byte. Bit 0 (selector) is set only for All.
namespace TargetByte {
inline constexpr std::uint8_t All = 0xFF;
inline constexpr std::uint8_t GroupFlag = 0x80;  // bit 7: group, else single device
inline constexpr std::uint8_t GroupEncodeBits = 0xC0;
inline constexpr std::uint8_t DeviceMask = 0x3F;  // after the shift right by one
inline constexpr std::uint8_t GroupMask = 0x0F;   // after the shift right by one
}  // namespace TargetByte

// Encodes both functions into the four register bytes. Defined for every input: none values
// and out-of-range kinds go through the same 8-bit arithmetic. A two-button Function 1 leaves
// bytes 2 and 3 at zero.
RegisterBlock EncodeRegisterBlock(const GatewayConfig& config);

// Overwrites in `config` only the fields that the bytes determine; every byte value is
// accepted, and fields the bytes do not determine keep their values.
void DecodeRegisterBlock(const RegisterBlock& block, GatewayConfig& config);

}  // namespace tmv14

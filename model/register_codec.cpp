/*
 * Translates a GatewayConfig into the four register bytes and back. Each function's list
 * selections become one target byte and one mode byte, and both directions use the same list
 * offset to turn a list index into a mode code. Encoding turns an unlisted mode or address kind
 * into zero and cuts the other ints to eight bits; decoding writes straight into the caller's
 * settings. No state is kept between calls.
 */
#include "model/register_codec.h"

namespace tmv14 {
namespace {

// All arithmetic is unsigned and truncated to a byte, so none values (-1) and any other int
// wrap exactly as 8-bit register arithmetic does.
std::uint8_t Byte(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0xFFu);
}
std::uint32_t Bits(int value) {
    return static_cast<std::uint32_t>(value);
}

std::uint8_t EncodeTarget(const SwitchSettings& settings) {
    switch (settings.addressKind) {
        case static_cast<int>(AddressKind::All):
            return TargetByte::All;
        case static_cast<int>(AddressKind::Single):
            // Doubling moves the address above the selector bit: device 5 gives 0x0A, and
            // NoSelection (-1) wraps to 0xFE.
            return Byte(Bits(settings.deviceIndex) * 2u);
        case static_cast<int>(AddressKind::Group):
            // Group 3 gives 0xC3 * 2 = 0x186, cut to 0x86: the 0x40 bit ends up as the group flag
            // and the 0x80 bit drops out.
            return Byte((Bits(settings.groupIndex) | TargetByte::GroupEncodeBits) * 2u);
        default:
            return 0x00;
    }
}

// `listOffset` is the code of the list's first entry: 0 for Function 1, 2 for Function 2.
std::uint8_t EncodeMode(const SwitchSettings& settings, int listOffset) {
    if (settings.modeIndex < 0 || settings.modeIndex >= ModeCodeCount - listOffset) {
        return 0x00;  // code 0, no scene field
    }
    const int code = settings.modeIndex + listOffset;
    std::uint32_t sceneField = 0;
    if (IsSceneMode(code)) {
        // JUMP index 4 stands for scene 5, so the mode byte becomes 0x55.
        sceneField =
            Bits(settings.sceneIndex) + Bits(FirstSceneNumber(static_cast<ModeCode>(code)));
    }
    return ModeByteOf(Bits(code), sceneField);
}

void DecodeMode(std::uint8_t modeByte, int listOffset, SwitchSettings& settings) {
    const int code = ModeCodeOf(modeByte);
    const int sceneField = SceneFieldOf(modeByte);
    const bool inList = code >= listOffset && code < ModeCodeCount;
    settings.modeIndex = inList ? code - listOffset : NoSelection;
    if (IsSceneMode(code)) {
        // A JUMP field of 0 becomes -1, which is NoSelection.
        settings.sceneIndex = sceneField - FirstSceneNumber(static_cast<ModeCode>(code));
    }
}

void DecodeTarget(std::uint8_t targetByte, SwitchSettings& settings) {
    // This test must come first, because 0xFF also has the group flag set.
    if (targetByte == TargetByte::All) {
        settings.addressKind = static_cast<int>(AddressKind::All);
    } else if (targetByte & TargetByte::GroupFlag) {
        settings.addressKind = static_cast<int>(AddressKind::Group);
        settings.groupIndex = (targetByte >> 1) & TargetByte::GroupMask;
    } else {
        settings.addressKind = static_cast<int>(AddressKind::Single);
        settings.deviceIndex = (targetByte >> 1) & TargetByte::DeviceMask;
    }
}

}  // namespace

RegisterBlock EncodeRegisterBlock(const GatewayConfig& config) {
    RegisterBlock block;
    block.target1 = EncodeTarget(config.function1);
    block.mode1 = EncodeMode(config.function1, 0);
    // Function 1's list index is its code.
    if (IsTwoButtonMode(config.function1.modeIndex)) {
        return block;
    }
    block.target2 = EncodeTarget(config.function2);
    block.mode2 = EncodeMode(config.function2, Function2ModeOffset);
    return block;
}

void DecodeRegisterBlock(const RegisterBlock& block, GatewayConfig& config) {
    DecodeMode(block.mode1, 0, config.function1);
    DecodeTarget(block.target1, config.function1);
    // Zero bytes give Function 2 NoSelection as its mode and single device 0.
    DecodeMode(block.mode2, Function2ModeOffset, config.function2);
    DecodeTarget(block.target2, config.function2);
}

}  // namespace tmv14

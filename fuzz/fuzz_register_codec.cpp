// The register codec on any bytes and any selections: decoding accepts every block, encoding
// every config, and in-range settings with a one-button Function 1 come back unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "model/register_codec.h"

using namespace tmv14;

namespace {

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// One function's settings, each field within its list's range.
SwitchSettings InRange(const std::uint8_t* bytes, int listOffset) {
    SwitchSettings settings;
    settings.modeIndex = bytes[0] % (ModeCodeCount - listOffset);
    const auto mode = static_cast<ModeCode>(settings.modeIndex + listOffset);
    settings.sceneIndex = bytes[1] % std::max(SceneListSize(mode), 1);
    settings.addressKind = bytes[2] % 3;
    settings.deviceIndex = bytes[3] % 64;
    settings.groupIndex = bytes[4] % 16;
    return settings;
}

// The fields the bytes carry: the mode, the scene of a scene mode, and the chosen target.
bool SameSelections(const SwitchSettings& a, const SwitchSettings& b, int listOffset) {
    if (a.modeIndex != b.modeIndex || a.addressKind != b.addressKind) {
        return false;
    }
    if (IsSceneMode(a.modeIndex + listOffset) && a.sceneIndex != b.sceneIndex) {
        return false;
    }
    if (a.addressKind == static_cast<int>(AddressKind::Single)) {
        return a.deviceIndex == b.deviceIndex;
    }
    return a.addressKind != static_cast<int>(AddressKind::Group) || a.groupIndex == b.groupIndex;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t RawConfigSize = 10 * sizeof(int);
    if (size < 4 + RawConfigSize) {
        return 0;
    }
    GatewayConfig config;
    const RegisterBlock block{data[0], data[1], data[2], data[3]};
    int raw[10];
    std::memcpy(raw, data + 4, sizeof raw);
    config.function1 = {raw[0], raw[1], raw[2], raw[3], raw[4]};
    config.function2 = {raw[5], raw[6], raw[7], raw[8], raw[9]};
    DecodeRegisterBlock(block, config);
    EncodeRegisterBlock(config);
    GatewayConfig any{{raw[0], raw[1], raw[2], raw[3], raw[4]},
                      {raw[5], raw[6], raw[7], raw[8], raw[9]}};
    EncodeRegisterBlock(any);

    GatewayConfig valid{InRange(data + 4, 0), InRange(data + 9, Function2ModeOffset)};
    if (IsTwoButtonMode(valid.function1.modeIndex)) {
        valid.function1.modeIndex += Function2ModeOffset;
    }
    GatewayConfig decoded;
    DecodeRegisterBlock(EncodeRegisterBlock(valid), decoded);
    Require(SameSelections(valid.function1, decoded.function1, 0));
    Require(SameSelections(valid.function2, decoded.function2, Function2ModeOffset));
    return 0;
}

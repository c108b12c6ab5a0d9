/*
 * Puts the bytes of a register block into words. The codec decodes the block once; each function
 * is then described from its raw mode byte, which gives code and scene, and from its decoded
 * settings, which give the target. Function 2 is described like Function 1 and overwritten
 * afterwards if Function 1 takes both inputs.
 */
#include "cli/block_text.h"

#include "cli/settings_forms.h"
#include "model/language.h"

namespace tmv14::cli {
namespace {

// Turns a form such as "group=5" into "group 5"; one without an equals sign, such as "all", stays
// as it is.
std::string TargetWords(const SwitchSettings& decoded) {
    std::string form = TargetForm(decoded);
    const auto equals = form.find('=');
    if (equals != std::string::npos) {
        form[equals] = ' ';
    }
    return form;
}

FunctionWords DescribeFunction(std::uint8_t modeByte, const SwitchSettings& decoded, int listOffset,
                               int language) {
    FunctionWords words;
    words.code = ModeCodeOf(modeByte);
    // Codes outside the function's list select no entry in the dialog either.
    const bool inList = words.code >= listOffset && words.code < ModeCodeCount;
    // `inList` also keeps the index within ModeNames, so it must be tested before the lookup. Code
    // 7 gives "no mode (code 7)".
    words.mode = inList ? std::string(ModeNames[words.code](language))
                        : "no mode (code " + std::to_string(words.code) + ")";
    const int sceneField = SceneFieldOf(modeByte);
    // In other modes the scene stays empty, whatever the scene field of the mode byte holds.
    if (IsSceneMode(words.code)) {
        words.scene = sceneField;
    }
    words.target = TargetWords(decoded);

    // Only what a form can say again gets a form.
    const bool sceneBelowList =
        words.scene && sceneField < FirstSceneNumber(static_cast<ModeCode>(words.code));
    if (inList && !sceneBelowList) {
        words.form = SettingsForm(static_cast<ModeCode>(words.code), words.scene, decoded);
    }
    return words;
}

}  // namespace

std::string FunctionWords::SceneText() const {
    if (!scene) {
        return "-";
    }
    // For a scene of 5, GoToScene gives "scene 5" and the other scene modes "scenes 0 to 5".
    return code == static_cast<int>(ModeCode::GoToScene) ? "scene " + std::to_string(*scene)
                                                         : "scenes 0 to " + std::to_string(*scene);
}

BlockWords DescribeBlock(const RegisterBlock& block, int language) {
    GatewayConfig decoded;
    DecodeRegisterBlock(block, decoded);
    BlockWords words{
        DescribeFunction(block.mode1, decoded.function1, 0, language),
        DescribeFunction(block.mode2, decoded.function2, Function2ModeOffset, language)};
    // Only the words are replaced: `code` still tells what the mode byte of Function 2 holds.
    if (IsTwoButtonMode(words.function1.code)) {
        FunctionWords& unused = words.function2;
        unused.unused = true;
        unused.mode = "unused (Function 1 takes both inputs)";
        unused.scene.reset();
        unused.target = "-";
        unused.form.clear();
    }
    return words;
}

std::string RegisterBlockText(std::string_view between) {
    // The last register is first + size - 1: 8 + 4 - 1 = 11.
    return "registers " + std::to_string(RegisterBlockFirstRegister) + std::string(between) +
           std::to_string(RegisterBlockFirstRegister + RegisterBlockSize - 1);
}

std::string RegisterByteNames() {
    std::string names;
    for (int i = 0; i < RegisterBlockSize; ++i) {
        names += (names.empty() ? "B" : " B") + std::to_string(RegisterBlockFirstRegister + i);
    }
    return names;
}

std::string HexBytes(const RegisterBlock& block) {
    // RegisterBytes changes the argument's type, so this picks the overload from model/hex_text.h
    // and does not call itself.
    return HexBytes(RegisterBytes(block));
}

}  // namespace tmv14::cli

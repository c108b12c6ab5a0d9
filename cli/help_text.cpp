/*
 * Assembles the long texts of --help. The mode, scene and target lists, the simulation setups and
 * the exit codes are asked of the modules that define them, so the help follows those instead of
 * repeating them.
 */
#include "cli/help_text.h"

#include "cli/exit_codes.h"
#include "cli/settings_forms.h"
#include "link/sim_setup.h"

namespace tmv14::cli {
namespace {

// The two functions get separate mode lists because Function 2's starts at Function2ModeOffset;
// each scene range is asked for by mode code.
std::string SettingsFormHelp() {
    return "SETTINGS is MODE[,scene=N][,TARGET]:\n"
           "  MODE    Function 1: " +
           ModeList(0) +
           "\n"
           "          Function 2: " +
           ModeList(Function2ModeOffset) +
           "\n"
           "  scene   " +
           std::string(WordOf(ModeCode::GoToScene)) + ": the scene " +
           SceneNumbersText(ModeCode::GoToScene) + "; " +
           std::string(WordOf(ModeCode::JumpThroughScenes)) + ": the last scene " +
           SceneNumbersText(ModeCode::JumpThroughScenes) +
           "\n"
           "  TARGET  " +
           TargetList() + " (default all)\n";
}

}  // namespace

std::string ToolDescription() {
    return "Reads, writes and checks the settings of TMV14 DALI gateways through a USB-to-I2C "
           "adapter.";
}

std::string HelpFooter() {
    return "\n" + SettingsFormHelp() +
           "\nMode names and commission's waiting line are German when the first of LC_ALL,\n"
           "LC_MESSAGES and LANG that is set is de or de_DE (e.g. de_DE.UTF-8); any other locale\n"
           "gives English. --json is always English.\n\n"
           "--simulate " +
           SimSetupHelp() + '\n' + ExitCodeTable();
}

}  // namespace tmv14::cli

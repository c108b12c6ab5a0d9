#pragma once

#include <string>

namespace tmv14::cli {

// The first line of tmv14ctl --help: what the program does.
std::string ToolDescription();

// The end of tmv14ctl --help: the settings-form grammar, the locale, --simulate's setups and
// the exit codes.
std::string HelpFooter();

}  // namespace tmv14::cli

#pragma once

namespace tmv14::cli {

// Runs tmv14ctl with the process's arguments and returns its exit status.
int RunTool(int argc, char** argv);

}  // namespace tmv14::cli

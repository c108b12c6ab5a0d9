/*
 * Hands the command line to RunTool and exits with its result.
 */
#include "cli/tool.h"

int main(int argc, char** argv) {
    return tmv14::cli::RunTool(argc, argv);
}

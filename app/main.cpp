/*
 * Hands the process arguments to RunProgram and returns its exit code.
 */
#include "app/application.h"

int main(int argc, char** argv) {
    return tmv14::RunProgram(argc, argv);
}

/*
 * Leaves the current folder as it was at the program's start.
 */
#include "platform/program_folder.h"

void EnterProgramFolder() {}

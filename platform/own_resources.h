// The program's own resources: what mavo-media wrote into Setup.exe (the
// product block, the seal). On Windows the program's own module; in the
// stand-in the file OwnProgramPath names (the Setup.exe in the current
// folder, the media, or the Uninstall.exe a removal runs), read with our
// PE reader, so that the simulator runs media as Setup.exe would.
#pragma once

#include <string>

// The RCDATA resource of that name; false when there is none (in the
// stand-in also when there is no such file, or one that is not a regular
// file or does not read as a program).
bool ReadOwnResource(const char* name, std::string& bytes);

// The stand-in's program file is there but does not read as a whole
// program (cut short, its headers or resource tree damaged): Windows would
// not run it as it is, nor find its seal; why says what broke. Always false
// on Windows, where the loader has read the running program.
bool OwnProgramDamaged(std::string& why);

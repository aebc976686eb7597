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

// The program is not the installer that was shipped: in the stand-in its
// file is there but does not read as a whole program (cut short, its
// headers or resource tree damaged), which Windows would not run as it is
// nor find its seal in; and on both, it lacks our version resource (one
// that reads and names product, program, publisher, versions and
// copyright), as verify judges it. why says what broke.
bool OwnProgramDamaged(std::string& why);

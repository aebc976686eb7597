// The program's own resources: what mavo-media wrote into Setup.exe (the
// product block, the seal). On Windows the program's own module; in the
// stand-in the Setup.exe in the current folder, the media, read with our
// PE reader, so that the simulator installs media as Setup.exe would.
#pragma once

#include <string>

// The RCDATA resource of that name; false when there is none (in the
// stand-in also when the folder has no Setup.exe, or one that is not a
// regular file or does not read as a program).
bool ReadOwnResource(const char* name, std::string& bytes);

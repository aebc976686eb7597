// mavo-media verify's look at Setup.exe itself: a whole program of ours
// (its headers, sections and resources read, our version resource), and
// a product block, if it carries one, that the installer takes.
#pragma once

#include "tools/mavo-media/media_check.h"

#include <string>
#include <vector>

namespace mm {

std::vector<CheckLine> CheckSetupProgram(const std::string& bytes);

}  // namespace mm

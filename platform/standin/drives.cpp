// Drive letters of Windows paths, mapped to folders by whichever device runs.
#include "platform/standin/win32_standin.h"

#include <cctype>
#include <string>

namespace {
// Maps each letter A to Z, in either case, to a folder path. The flag is kept apart from the text,
// so an unmapped letter reads as null, not as an empty path.
std::string DriveFolders[26];
bool DriveSet[26] = {};
}  // namespace

// The pointer is into the table; setting that letter again may invalidate it.
const char* StandInDriveFolder(char letter) {
    int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (i < 0 || i >= 26 || !DriveSet[i]) return nullptr;
    return DriveFolders[i].c_str();
}

void StandInResetDriveFolders() {
    for (int i = 0; i < 26; ++i) {
        DriveSet[i] = false;
        DriveFolders[i].clear();
    }
}

void StandInSetDriveFolder(char letter, const char* folder) {
    int i = std::toupper(static_cast<unsigned char>(letter)) - 'A';
    if (i < 0 || i >= 26) return;
    DriveSet[i] = folder != nullptr;
    DriveFolders[i] = folder != nullptr ? folder : "";
    while (DriveFolders[i].size() > 1 && DriveFolders[i].back() == '/') DriveFolders[i].pop_back();
}

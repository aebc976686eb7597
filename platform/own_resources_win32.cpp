#include "platform/own_resources.h"

#include "platform/pe_resources.h"
#include "platform/win32api.h"

bool ReadOwnResource(const char* name, std::string& bytes) {
    bytes.clear();
    HRSRC found = FindResourceA(nullptr, name, RT_RCDATA);
    if (found == nullptr) return false;
    DWORD size = SizeofResource(nullptr, found);
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return false;
    bytes.assign(static_cast<const char*>(data), size);
    return true;
}

// Windows has loaded the program; what can be damaged unseen is its
// resources. Without our version resource it is not the installer that
// was shipped, as verify says.
bool OwnProgramDamaged(std::string& why) {
    why.clear();
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
    HGLOBAL loaded = found != nullptr ? LoadResource(nullptr, found) : nullptr;
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr) return why = "no version resource: not a Setup.exe of ours", true;
    PeVersionInfo info;
    return !IsOurVersionResource(std::string(static_cast<const char*>(data), SizeofResource(nullptr, found)), info, why);
}

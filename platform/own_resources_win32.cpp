#include "platform/own_resources.h"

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

bool OwnProgramDamaged(std::string& why) {
    why.clear();
    return false;
}

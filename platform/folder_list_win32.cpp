#include "platform/folder_list.h"

#include "platform/files.h"
#include "platform/wide_text.h"
#include "platform/win32api.h"

namespace {

std::wstring Wide(const std::string& name) {
    std::u16string w = Utf8ToUtf16(name);
    // wchar_t is 16 bits on Windows, so the units copy one to one and surrogate pairs survive.
    return std::wstring(w.begin(), w.end());
}

std::string Narrow(const wchar_t* name) {
    std::u16string w;
    for (; *name != 0; ++name) w.push_back(static_cast<char16_t>(*name));
    return Utf16ToUtf8(w);
}

// Junctions and symbolic links both carry FILE_ATTRIBUTE_REPARSE_POINT;
// so do other reparse points (a mount point, a cloud file's placeholder):
// none is ever entered.
constexpr DWORD ReparsePoint = FILE_ATTRIBUTE_REPARSE_POINT;

}  // namespace

bool IsLinkOrReparsePoint(const std::string& path) {
    // GetFileAttributes reads the entry itself: a link is not followed.
    DWORD attributes = FileNamesUtf8 ? GetFileAttributesW(Wide(path).c_str()) : GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & ReparsePoint) != 0;
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    std::string pattern = folder + "\\*";
    auto add = [&](const std::string& name, DWORD attributes) {
        if (name == "." || name == "..") return;
        FolderEntry e;
        e.name = name;
        e.link = (attributes & ReparsePoint) != 0;
        // A junction is a folder by its attributes; listed as a link alone,
        // so that nobody recurses through it.
        e.folder = !e.link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back(e);
    };
    if (FileNamesUtf8) {
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(Wide(pattern).c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return false;
        do add(Narrow(data.cFileName), data.dwFileAttributes);
        while (FindNextFileW(h, &data));
        FindClose(h);
    } else {
        WIN32_FIND_DATAA data;
        HANDLE h = FindFirstFileA(pattern.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return false;
        do add(data.cFileName, data.dwFileAttributes);
        while (FindNextFileA(h, &data));
        FindClose(h);
    }
    return true;
}

bool TryRemoveEmptyFolder(const std::string& folder) {
    return FileNamesUtf8 ? RemoveDirectoryW(Wide(folder).c_str()) != 0 : RemoveDirectoryA(folder.c_str()) != 0;
}

bool EnterFolder(const std::string& folder) {
    return FileNamesUtf8 ? SetCurrentDirectoryW(Wide(folder).c_str()) != 0 : SetCurrentDirectoryA(folder.c_str()) != 0;
}

#include "platform/folder_list.h"

#include "platform/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

bool IsLinkOrReparsePoint(const std::string& path) {
    struct stat st;
    return lstat(HostPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    std::string host = HostPath(folder);
    DIR* d = opendir(host.c_str());
    if (d == nullptr) return false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        FolderEntry entry;
        entry.name = name;
        // lstat: a link is itself, never the folder it may point at.
        if (lstat((host + "/" + name).c_str(), &st) == 0) {
            entry.folder = S_ISDIR(st.st_mode);
            entry.link = S_ISLNK(st.st_mode);
        }
        entries.push_back(entry);
    }
    closedir(d);
    return true;
}

bool TryRemoveEmptyFolder(const std::string& folder) { return rmdir(HostPath(folder).c_str()) == 0; }

bool EnterFolder(const std::string& folder) { return chdir(HostPath(folder).c_str()) == 0; }

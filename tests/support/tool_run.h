// Running one of our programs, or any command, as a user's shell would, for
// the tests that drive the tools from outside.
#pragma once

#include <sys/wait.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

struct ToolRun {
    int code;            // the exit code; -1 when it did not exit by itself
    std::string output;  // what the command wrote to standard output
};

// Runs command through /bin/sh; redirections in it decide what output
// holds ("2>&1" for both streams).
inline ToolRun RunCommand(const std::string& command) {
    ToolRun r{-1, ""};
    std::FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> FolderNames(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

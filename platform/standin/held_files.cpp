// The stand-in's files in use: a list of Windows paths, asked by the file
// layer before each operation that another program's open file would stop.
#include "platform/standin/held_files.h"

#include <algorithm>

namespace {

std::vector<std::string> Held;

// Windows' form of a name for comparing: "/" as "\", ASCII letters folded.
std::string Folded(const std::string& path) {
    std::string out = path;
    for (char& c : out) {
        if (c == '/') c = '\\';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

void StandInHoldFile(const std::string& path) {
    std::string key = Folded(path);
    for (const std::string& h : Held)
        if (Folded(h) == key) return;
    Held.push_back(path);
}

void StandInReleaseFile(const std::string& path) {
    std::string key = Folded(path);
    Held.erase(std::remove_if(Held.begin(), Held.end(), [&](const std::string& h) { return Folded(h) == key; }),
               Held.end());
}

void StandInReleaseAllFiles() { Held.clear(); }

const std::vector<std::string>& StandInHeldFiles() { return Held; }

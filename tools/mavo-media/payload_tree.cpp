// The payload as a tree: every file below the payload folder, with the
// relative path it installs under, and the folders of the media that hold
// the packed files of a tree.
#include "tools/mavo-media/media_tool.h"

#include "codec/stored_path.h"
#include "platform/wide_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace mm {

namespace {

void Walk(const std::string& dir, const std::string& rel, PayloadTree& tree) {
    for (const std::string& leaf : ListFolder(dir + (rel.empty() ? "" : "/" + rel))) {
        const std::string path = rel.empty() ? leaf : rel + "/" + leaf;
        const std::string name = WindowsName(path);
        const std::string shown = "\"" + Shown(name) + "\"";
        struct stat st;
        // Links are not followed: a tree that points outside itself, or
        // into itself, is not what the installer would make.
        if (::lstat((dir + "/" + path).c_str(), &st) != 0) {
            tree.problems.push_back(shown + ": " + std::strerror(errno));
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            tree.problems.push_back(shown + ": a link (links are not followed; put the file itself there)");
            continue;
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            tree.problems.push_back(shown + ": not a plain file");
            continue;
        }
        // A name that is UTF-8 is checked as the media will call it.
        std::string problem = StoredNameProblem(leaf, IsUtf8(leaf));
        if (problem.empty() && !IsAsciiName(leaf) && !IsUtf8(leaf))
            problem = "not UTF-8, and names beyond ASCII install from UTF-8";
        if (!problem.empty()) {
            tree.problems.push_back(shown + ": not a plain Windows " + (S_ISDIR(st.st_mode) ? "folder" : "file") +
                                    " name (" + problem + ")");
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            tree.folders.push_back(name);
            std::size_t before = tree.files.size();
            Walk(dir, path, tree);
            if (tree.files.size() == before) Warn("payload folder " + shown + " holds no files: it is not installed");
            continue;
        }
        tree.files.push_back({path, name, st});
    }
}

}  // namespace

std::string NameKey(const std::string& name) {
    // Windows compares names by their capitals, in every script: the C
    // library's Unicode case table stands in for the file system's.
    static locale_t unicode = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string key;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c < 0x80 || unicode == nullptr || i + n > name.size() || !IsUtf8(name.substr(i, n))) {
            // ASCII, or a byte that is not UTF-8: ASCII letters folded.
            key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t cp = c & (n == 2 ? 0x1Fu : n == 3 ? 0x0Fu : 0x07u);
        for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(name[i + k]) & 0x3Fu);
        std::uint32_t up = static_cast<std::uint32_t>(::towupper_l(static_cast<wint_t>(cp), unicode));
        if (up < 0x80) key += static_cast<char>(up);
        else if (up < 0x800) key += {static_cast<char>(0xC0 | up >> 6), static_cast<char>(0x80 | (up & 0x3F))};
        else if (up < 0x10000)
            key += {static_cast<char>(0xE0 | up >> 12), static_cast<char>(0x80 | (up >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (up & 0x3F))};
        else
            key += {static_cast<char>(0xF0 | up >> 18), static_cast<char>(0x80 | (up >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (up >> 6 & 0x3F)), static_cast<char>(0x80 | (up & 0x3F))};
        i += n;
    }
    return key;
}

std::string WindowsName(const std::string& path) {
    std::string n = path;
    for (char& c : n)
        if (c == '/') c = '\\';
    return n;
}

std::string DiskPath(const std::string& name) {
    std::string p = name;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

PayloadTree WalkPayload(const std::string& dir) {
    PayloadTree tree;
    Walk(dir, "", tree);
    return tree;
}

bool MakeParents(const std::string& root, const std::string& path, std::string& why) {
    for (std::size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        std::string folder = root + "/" + path.substr(0, cut);
        struct stat st;
        if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        if (::mkdir(folder.c_str(), 0777) != 0) {
            why = "cannot make the folder " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

namespace {

// The real path of a folder that may not exist yet: of its nearest
// existing folder, and the rest as written.
std::string RealFolder(const std::string& path) {
    std::string p = Absolute(path), rest;
    while (!p.empty()) {
        if (char* real = ::realpath(p.c_str(), nullptr)) {
            std::string r = real;
            std::free(real);
            return r + rest;
        }
        std::size_t cut = p.rfind('/');
        if (cut == std::string::npos) break;
        rest = p.substr(cut) + rest;
        p.resize(cut);
    }
    return Absolute(path);
}

}  // namespace

bool IsInside(const std::string& inner, const std::string& outer) {
    std::string in = RealFolder(inner), out = RealFolder(outer);
    return in.size() > out.size() && in.compare(0, out.size(), out) == 0 && in[out.size()] == '/';
}

}  // namespace mm

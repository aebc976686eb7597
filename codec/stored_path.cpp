#include "codec/stored_path.h"

#include "codec/packed_file.h"
#include "platform/files.h"
#include "platform/folder_list.h"
#include "platform/short_string.h"
#include "platform/wide_text.h"

#include <cstdio>
#include <cstring>

namespace {

bool SameAscii(const std::string& a, const char* b) { return SameNameIgnoringCase(a, b); }

// Windows takes these for devices in every folder, whatever follows the
// first dot and with spaces before it.
bool IsDeviceName(const std::string& part) {
    std::string base = part.substr(0, part.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (SameAscii(base, device)) return true;
    if (base.size() < 4) return false;
    std::string stem = base.substr(0, 3), digit = base.substr(3);
    if (!SameAscii(stem, "COM") && !SameAscii(stem, "LPT")) return false;
    // 1 to 9, and the superscripts 1, 2 and 3 that newer Windows counts too.
    if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

std::string PartProblem(const std::string& part) {
    if (part.empty()) return "an empty part (a root, or two \\ in a row)";
    if (part == "." || part == "..") return "a part \"" + part + "\"";
    for (char ch : part) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return "a control byte";
        if (ch == ':') return "a drive or stream (\":\")";
        if (std::strchr("/*?\"<>|", ch) != nullptr) return std::string("the character ") + ch + ", which Windows refuses";
    }
    if (part.back() == '.' || part.back() == ' ') return "a part that ends in a dot or a space, which Windows drops";
    if (IsDeviceName(part)) return "the device name \"" + part + "\"";
    return "";
}

}  // namespace

char32_t HiddenCodePoint(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        if (!NextUtf8(text, i, cp)) continue;  // it has moved past the byte
        if ((cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0x200E || cp == 0x200F ||
            (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || (cp >= 0x200B && cp <= 0x200D) ||
            cp == 0x2060 || cp == 0xFEFF)
            return cp;
    }
    return 0;
}

std::string CodePointName(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

std::string StoredNameProblem(const std::string& name, bool utf8) {
    if (name.empty()) return "an empty name";
    if (name.size() > MaxShortString) return "longer than 255 bytes";
    if (utf8 && !IsUtf8(name)) return "not UTF-8, as the media say their names are";
    // A name that shows other than it is (reversed by U+202E, or with a
    // letter no one sees) is never one a publisher meant.
    if (char32_t cp = utf8 ? HiddenCodePoint(name) : 0)
        return "the character " + CodePointName(cp) + ", which does not show as a letter";
    std::size_t start = 0;
    for (;;) {
        std::size_t cut = name.find('\\', start);
        std::string problem = PartProblem(name.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (!problem.empty()) return problem;
        if (cut == std::string::npos) return "";
        start = cut + 1;
    }
}

bool IsSafeStoredName(const std::string& name) { return StoredNameProblem(name, FileNamesUtf8).empty(); }

bool MakeStoredFolders(const std::string& folder, const std::string& name) {
    for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1)) {
        std::string path = folder + name.substr(0, cut);
        if (!FolderExists(path) && !TryCreateFolder(path)) return false;
    }
    return true;
}

bool LinkInStoredFolders(const std::string& folder, const std::string& name) {
    std::string top = folder;
    while (top.size() > 3 && (top.back() == '\\' || top.back() == '/')) top.pop_back();
    if (!top.empty() && IsLinkOrReparsePoint(top)) return true;
    for (std::size_t cut = name.find('\\'); cut != std::string::npos; cut = name.find('\\', cut + 1))
        if (IsLinkOrReparsePoint(folder + name.substr(0, cut))) return true;
    return false;
}

bool IsAsciiName(const std::string& name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 128) return false;
    return true;
}

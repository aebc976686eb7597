#include "formats/windows_name.h"

#include "formats/utf8.h"

#include <cstdio>
#include <cstring>

namespace {

bool SameAscii(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

NameVerdict Fault(NameFault fault, const std::string& part, char byte = 0, char32_t cp = 0) {
    NameVerdict v;
    v.fault = fault;
    v.part = part;
    v.byte = byte;
    v.cp = cp;
    return v;
}

NameVerdict Whole(const std::string& text, bool utf8) {
    if (text.empty()) return Fault(NameFault::Empty, text);
    if (text.size() > MaxWindowsNameBytes) return Fault(NameFault::TooLong, text);
    if (utf8 && !IsUtf8(text)) return Fault(NameFault::NotUtf8, text);
    // A name that shows other than it is (reversed by U+202E, or with a
    // letter no one sees) is never one a publisher meant.
    if (char32_t cp = utf8 ? HiddenCodePoint(text) : 0) return Fault(NameFault::Hidden, text, 0, cp);
    return {};
}

}  // namespace

bool IsWindowsDeviceName(const std::string& part) {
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

NameVerdict WindowsPartVerdict(const std::string& part) {
    if (part.empty()) return Fault(NameFault::Empty, part);
    if (part == "." || part == "..") return Fault(NameFault::DotPart, part);
    for (char ch : part) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127) return Fault(NameFault::Control, part, ch);
        if (ch == ':') return Fault(NameFault::DriveOrStream, part, ch);
        if (std::strchr("\\/*?\"<>|", ch) != nullptr) return Fault(NameFault::Reserved, part, ch);
    }
    if (part.back() == '.' || part.back() == ' ') return Fault(NameFault::TrailingDotOrSpace, part);
    if (IsWindowsDeviceName(part)) return Fault(NameFault::Device, part);
    return {};
}

NameVerdict WindowsPathVerdict(const std::string& path, bool utf8) {
    NameVerdict whole = Whole(path, utf8);
    if (!whole.ok()) return whole;
    for (std::size_t start = 0;;) {
        std::size_t cut = path.find('\\', start);
        std::size_t length = cut == std::string::npos ? std::string::npos : cut - start;
        NameVerdict v = WindowsPartVerdict(path.substr(start, length));
        if (!v.ok() || cut == std::string::npos) return v;
        start = cut + 1;
    }
}

NameVerdict WindowsFileNameVerdict(const std::string& name, bool utf8) {
    NameVerdict whole = Whole(name, utf8);
    return whole.ok() ? WindowsPartVerdict(name) : whole;
}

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

#include "codec/vn_codepage.h"

#include "platform/wide_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The glyph of each byte from 80 to FF, as a code point.
constexpr char32_t High[128] = {
    // 80-9F: code page 437
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // A0 ă, A1-A6 â ê ô ơ ư đ, A7-AB à ả ã á ạ, AC-B0 Ă Â Ê Ô Ơ
    0x0103, 0x00E2, 0x00EA, 0x00F4, 0x01A1, 0x01B0, 0x0111, 0x00E0, 0x1EA3, 0x00E3, 0x00E1, 0x1EA1, 0x0102,
    0x00C2, 0x00CA, 0x00D4, 0x01A0,
    // B1-B5 ằ ẳ ẵ ắ ặ, B6 Ư, B7 Đ, B8 B9 (437), BA-BE ầ ẩ ẫ ấ ậ
    0x1EB1, 0x1EB3, 0x1EB5, 0x1EAF, 0x1EB7, 0x01AF, 0x0110, 0x2555, 0x2563, 0x1EA7, 0x1EA9, 0x1EAB, 0x1EA5,
    0x1EAD,
    // BF-CC: code page 437 box drawing
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560,
    // CD-D1 è ẻ ẽ é ẹ, D2-D6 ề ể ễ ế ệ, D7 D8 ì ỉ, D9-DB (437), DC-DE ĩ í ị, DF ò
    0x00E8, 0x1EBB, 0x1EBD, 0x00E9, 0x1EB9, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EBF, 0x1EC7, 0x00EC, 0x1EC9, 0x2518,
    0x250C, 0x2588, 0x0129, 0x00ED, 0x1ECB, 0x00F2,
    // E0 (437), E1-E4 ỏ õ ó ọ, E5-E9 ồ ổ ỗ ố ộ, EA-EE ờ ở ỡ ớ ợ, EF ù
    0x03B1, 0x1ECF, 0x00F5, 0x00F3, 0x1ECD, 0x1ED3, 0x1ED5, 0x1ED7, 0x1ED1, 0x1ED9, 0x1EDD, 0x1EDF, 0x1EE1,
    0x1EDB, 0x1EE3, 0x00F9,
    // F0 (437), F1-F4 ủ ũ ú ụ, F5-F9 ừ ử ữ ứ ự, FA-FE ỳ ỷ ỹ ý ỵ, FF blank
    0x2261, 0x1EE7, 0x0169, 0x00FA, 0x1EE5, 0x1EEB, 0x1EED, 0x1EEF, 0x1EE9, 0x1EF1, 0x1EF3, 0x1EF7, 0x1EF9,
    0x00FD, 0x1EF5, 0x00A0};

static_assert(sizeof High / sizeof High[0] == 128);

// The VGA glyphs between the Vietnamese letters (box drawing, α, ≡, the
// blank): the font draws them, but they are no letters of a text.
constexpr bool KeptFromVga(unsigned b) {
    return b == 0xB8 || b == 0xB9 || (b >= 0xBF && b <= 0xCC) || (b >= 0xD9 && b <= 0xDB) || b == 0xE0 ||
           b == 0xF0 || b == 0xFF;
}

// The byte whose glyph shows cp, 0 when none does; text: only the bytes a
// text may hold. The Vietnamese places come after the VGA ones that show
// the same letter (é at 82 and D0): searched from the top, they win.
std::uint8_t ByteOf(char32_t cp, bool text) {
    if (cp < 0x80) return !text || (cp >= 0x20 && cp < 0x7F) ? static_cast<std::uint8_t>(cp) : 0;
    for (unsigned b = 0xFF; b >= 0x80; --b)
        if (High[b - 0x80] == cp && !(text && KeptFromVga(b))) return static_cast<std::uint8_t>(b);
    return 0;
}

// Canonical decompositions (Unicode) of the letters above: the letter, its
// base and the combining mark, so that a letter written with combining
// marks (as some keyboards and file systems have them) finds its byte.
struct Pair {
    char32_t composed, base, mark;
};
constexpr Pair Pairs[] = {
    {0x00C7, 0x0043, 0x0327},  // Ç
    {0x00FC, 0x0075, 0x0308},  // ü
    {0x00E4, 0x0061, 0x0308},  // ä
    {0x00E5, 0x0061, 0x030A},  // å
    {0x00E7, 0x0063, 0x0327},  // ç
    {0x00EB, 0x0065, 0x0308},  // ë
    {0x00EF, 0x0069, 0x0308},  // ï
    {0x00EE, 0x0069, 0x0302},  // î
    {0x00C4, 0x0041, 0x0308},  // Ä
    {0x00C5, 0x0041, 0x030A},  // Å
    {0x00C9, 0x0045, 0x0301},  // É
    {0x00F6, 0x006F, 0x0308},  // ö
    {0x00FB, 0x0075, 0x0302},  // û
    {0x00FF, 0x0079, 0x0308},  // ÿ
    {0x00D6, 0x004F, 0x0308},  // Ö
    {0x00DC, 0x0055, 0x0308},  // Ü
    {0x0103, 0x0061, 0x0306},  // ă
    {0x00E2, 0x0061, 0x0302},  // â
    {0x00EA, 0x0065, 0x0302},  // ê
    {0x00F4, 0x006F, 0x0302},  // ô
    {0x01A1, 0x006F, 0x031B},  // ơ
    {0x01B0, 0x0075, 0x031B},  // ư
    {0x00E0, 0x0061, 0x0300},  // à
    {0x1EA3, 0x0061, 0x0309},  // ả
    {0x00E3, 0x0061, 0x0303},  // ã
    {0x00E1, 0x0061, 0x0301},  // á
    {0x1EA1, 0x0061, 0x0323},  // ạ
    {0x0102, 0x0041, 0x0306},  // Ă
    {0x00C2, 0x0041, 0x0302},  // Â
    {0x00CA, 0x0045, 0x0302},  // Ê
    {0x00D4, 0x004F, 0x0302},  // Ô
    {0x01A0, 0x004F, 0x031B},  // Ơ
    {0x1EB1, 0x0103, 0x0300},  // ằ
    {0x1EB3, 0x0103, 0x0309},  // ẳ
    {0x1EB5, 0x0103, 0x0303},  // ẵ
    {0x1EAF, 0x0103, 0x0301},  // ắ
    {0x1EB7, 0x1EA1, 0x0306},  // ặ
    {0x01AF, 0x0055, 0x031B},  // Ư
    {0x1EA7, 0x00E2, 0x0300},  // ầ
    {0x1EA9, 0x00E2, 0x0309},  // ẩ
    {0x1EAB, 0x00E2, 0x0303},  // ẫ
    {0x1EA5, 0x00E2, 0x0301},  // ấ
    {0x1EAD, 0x1EA1, 0x0302},  // ậ
    {0x00E8, 0x0065, 0x0300},  // è
    {0x1EBB, 0x0065, 0x0309},  // ẻ
    {0x1EBD, 0x0065, 0x0303},  // ẽ
    {0x00E9, 0x0065, 0x0301},  // é
    {0x1EB9, 0x0065, 0x0323},  // ẹ
    {0x1EC1, 0x00EA, 0x0300},  // ề
    {0x1EC3, 0x00EA, 0x0309},  // ể
    {0x1EC5, 0x00EA, 0x0303},  // ễ
    {0x1EBF, 0x00EA, 0x0301},  // ế
    {0x1EC7, 0x1EB9, 0x0302},  // ệ
    {0x00EC, 0x0069, 0x0300},  // ì
    {0x1EC9, 0x0069, 0x0309},  // ỉ
    {0x0129, 0x0069, 0x0303},  // ĩ
    {0x00ED, 0x0069, 0x0301},  // í
    {0x1ECB, 0x0069, 0x0323},  // ị
    {0x00F2, 0x006F, 0x0300},  // ò
    {0x1ECF, 0x006F, 0x0309},  // ỏ
    {0x00F5, 0x006F, 0x0303},  // õ
    {0x00F3, 0x006F, 0x0301},  // ó
    {0x1ECD, 0x006F, 0x0323},  // ọ
    {0x1ED3, 0x00F4, 0x0300},  // ồ
    {0x1ED5, 0x00F4, 0x0309},  // ổ
    {0x1ED7, 0x00F4, 0x0303},  // ỗ
    {0x1ED1, 0x00F4, 0x0301},  // ố
    {0x1ED9, 0x1ECD, 0x0302},  // ộ
    {0x1EDD, 0x01A1, 0x0300},  // ờ
    {0x1EDF, 0x01A1, 0x0309},  // ở
    {0x1EE1, 0x01A1, 0x0303},  // ỡ
    {0x1EDB, 0x01A1, 0x0301},  // ớ
    {0x1EE3, 0x01A1, 0x0323},  // ợ
    {0x00F9, 0x0075, 0x0300},  // ù
    {0x1EE7, 0x0075, 0x0309},  // ủ
    {0x0169, 0x0075, 0x0303},  // ũ
    {0x00FA, 0x0075, 0x0301},  // ú
    {0x1EE5, 0x0075, 0x0323},  // ụ
    {0x1EEB, 0x01B0, 0x0300},  // ừ
    {0x1EED, 0x01B0, 0x0309},  // ử
    {0x1EEF, 0x01B0, 0x0303},  // ữ
    {0x1EE9, 0x01B0, 0x0301},  // ứ
    {0x1EF1, 0x01B0, 0x0323},  // ự
    {0x1EF3, 0x0079, 0x0300},  // ỳ
    {0x1EF7, 0x0079, 0x0309},  // ỷ
    {0x1EF9, 0x0079, 0x0303},  // ỹ
    {0x00FD, 0x0079, 0x0301},  // ý
    {0x1EF5, 0x0079, 0x0323},  // ỵ
};

bool IsMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

// Unicode's canonical combining classes of the marks the letters use; the
// other marks of the block sort as the tone marks do.
int MarkClass(char32_t c) {
    switch (c) {
    case 0x031B: return 216;  // horn
    case 0x0323: return 220;  // dot below
    case 0x0327: return 202;  // cedilla
    default: return 230;
    }
}

void Decompose(char32_t c, std::vector<char32_t>& out) {
    for (const Pair& p : Pairs)
        if (p.composed == c) {
            Decompose(p.base, out);
            out.push_back(p.mark);
            return;
        }
    out.push_back(c);
}

// A text's letters, each a base and its marks as written, or a run of
// bytes that are not UTF-8 (invalid set).
struct Cluster {
    std::string written;
    std::vector<char32_t> points;
    bool invalid = false;
};

std::vector<Cluster> Clusters(const std::string& s) {
    std::vector<Cluster> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t from = i;
        char32_t cp = 0;
        if (!NextUtf8(s, i, cp)) {
            if (out.empty() || !out.back().invalid) out.push_back(Cluster{"", {}, true});
            out.back().written += s[from];
            continue;
        }
        if (!IsMark(cp) || out.empty() || out.back().invalid) out.push_back(Cluster{});
        out.back().written.append(s, from, i - from);
        out.back().points.push_back(cp);
    }
    return out;
}

// The cluster's letter, composed as Unicode composes it; 0 when the marks
// do not make one letter of the tables.
char32_t Compose(const Cluster& c) {
    std::vector<char32_t> d;
    for (char32_t p : c.points) Decompose(p, d);
    if (d.empty() || IsMark(d[0])) return 0;
    std::stable_sort(d.begin() + 1, d.end(), [](char32_t a, char32_t b) { return MarkClass(a) < MarkClass(b); });
    char32_t letter = d[0];
    for (std::size_t k = 1; k < d.size(); ++k) {
        const Pair* found = nullptr;
        for (const Pair& p : Pairs)
            if (p.base == letter && p.mark == d[k]) found = &p;
        if (found == nullptr) return 0;
        letter = found->composed;
    }
    return letter;
}

}  // namespace

bool Utf8ToFontBytes(const std::string& utf8, std::string& out, std::string& badLetter) {
    out.clear();
    badLetter.clear();
    std::string bytes;
    for (const Cluster& c : Clusters(utf8)) {
        std::uint8_t b = c.invalid ? 0 : ByteOf(Compose(c), true);
        if (b == 0) {
            badLetter = c.written;
            return false;
        }
        bytes += static_cast<char>(b);
    }
    out = bytes;
    return true;
}

std::string CodePointsOf(const std::string& letter) {
    std::string out;
    char buf[16];
    for (const Cluster& c : Clusters(letter)) {
        if (c.invalid) {
            for (char ch : c.written) {
                std::snprintf(buf, sizeof buf, "%s\\x%02X", out.empty() ? "" : " ", static_cast<std::uint8_t>(ch));
                out += buf;
            }
            continue;
        }
        for (char32_t p : c.points) {
            std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(p));
            out += buf;
        }
    }
    return out;
}

std::string FontBytesToUtf8(const std::string& bytes) {
    std::u16string wide;
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        wide += static_cast<char16_t>(b < 0x80 ? b : High[b - 0x80]);
    }
    return Utf16ToUtf8(wide);
}

std::string Utf8ToFontShown(const std::string& text, char standIn) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        if (!NextUtf8(text, i, cp)) {
            out += standIn;
            continue;
        }
        std::uint8_t b = ByteOf(cp, false);
        out += b != 0 || cp == 0 ? static_cast<char>(b) : standIn;
    }
    return out;
}

namespace {

// A capital's small letter, for the capitals the table of pairs leaves out;
// 0 for a letter that is not such a capital.
char32_t SmallOfCapital(char32_t c) {
    if (c >= 0x1EA0 && c <= 0x1EF9 && c % 2 == 0) return c + 1;
    if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 0x20;
    if (c == 0x0102 || c == 0x0110 || c == 0x0128 || c == 0x0168 || c == 0x01A0 || c == 0x01AF) return c + 1;
    return 0;
}

}  // namespace

std::string Utf8ToPlainAscii(const std::string& text, char standIn) {
    std::string out;
    for (const Cluster& c : Clusters(text)) {
        if (c.invalid) {
            out += standIn;
            continue;
        }
        char32_t letter = c.points[0];
        const char32_t small = SmallOfCapital(letter);
        if (small != 0) letter = small;
        std::vector<char32_t> parts;
        Decompose(letter, parts);
        char32_t base = parts[0] == 0x0111 ? U'd' : parts[0];  // đ, whose stroke is no mark
        if (small != 0 && base >= U'a' && base <= U'z') base -= 0x20;
        out += base >= 0x20 && base < 0x7F ? static_cast<char>(base) : standIn;
    }
    return out;
}

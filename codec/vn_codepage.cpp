#include "codec/vn_codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Letter {
    std::uint8_t byte;
    char32_t cp;
};

// Bytes 128 and above that hold a letter, and the letter.
constexpr Letter Letters[] = {
    {0x80, 0x00C7},  // Ç
    {0x81, 0x00FC},  // ü
    {0x84, 0x00E4},  // ä
    {0x86, 0x00E5},  // å
    {0x87, 0x00E7},  // ç
    {0x89, 0x00EB},  // ë
    {0x8B, 0x00EF},  // ï
    {0x8C, 0x00EE},  // î
    {0x8E, 0x00C4},  // Ä
    {0x8F, 0x00C5},  // Å
    {0x90, 0x00C9},  // É
    {0x91, 0x00E6},  // æ
    {0x92, 0x00C6},  // Æ
    {0x94, 0x00F6},  // ö
    {0x96, 0x00FB},  // û
    {0x98, 0x00FF},  // ÿ
    {0x99, 0x00D6},  // Ö
    {0x9A, 0x00DC},  // Ü
    {0x9B, 0x00A2},  // ¢
    {0x9C, 0x00A3},  // £
    {0x9D, 0x00A5},  // ¥
    {0x9E, 0x20A7},  // ₧
    {0x9F, 0x0192},  // ƒ
    {0xA0, 0x0103},  // ă
    {0xA1, 0x00E2},  // â
    {0xA2, 0x00EA},  // ê
    {0xA3, 0x00F4},  // ô
    {0xA4, 0x01A1},  // ơ
    {0xA5, 0x01B0},  // ư
    {0xA6, 0x0111},  // đ
    {0xA7, 0x00E0},  // à
    {0xA8, 0x1EA3},  // ả
    {0xA9, 0x00E3},  // ã
    {0xAA, 0x00E1},  // á
    {0xAB, 0x1EA1},  // ạ
    {0xAC, 0x0102},  // Ă
    {0xAD, 0x00C2},  // Â
    {0xAE, 0x00CA},  // Ê
    {0xAF, 0x00D4},  // Ô
    {0xB0, 0x01A0},  // Ơ
    {0xB1, 0x1EB1},  // ằ
    {0xB2, 0x1EB3},  // ẳ
    {0xB3, 0x1EB5},  // ẵ
    {0xB4, 0x1EAF},  // ắ
    {0xB5, 0x1EB7},  // ặ
    {0xB6, 0x01AF},  // Ư
    {0xB7, 0x0110},  // Đ
    {0xBA, 0x1EA7},  // ầ
    {0xBB, 0x1EA9},  // ẩ
    {0xBC, 0x1EAB},  // ẫ
    {0xBD, 0x1EA5},  // ấ
    {0xBE, 0x1EAD},  // ậ
    {0xCD, 0x00E8},  // è
    {0xCE, 0x1EBB},  // ẻ
    {0xCF, 0x1EBD},  // ẽ
    {0xD0, 0x00E9},  // é
    {0xD1, 0x1EB9},  // ẹ
    {0xD2, 0x1EC1},  // ề
    {0xD3, 0x1EC3},  // ể
    {0xD4, 0x1EC5},  // ễ
    {0xD5, 0x1EBF},  // ế
    {0xD6, 0x1EC7},  // ệ
    {0xD7, 0x00EC},  // ì
    {0xD8, 0x1EC9},  // ỉ
    {0xDC, 0x0129},  // ĩ
    {0xDD, 0x00ED},  // í
    {0xDE, 0x1ECB},  // ị
    {0xDF, 0x00F2},  // ò
    {0xE1, 0x1ECF},  // ỏ
    {0xE2, 0x00F5},  // õ
    {0xE3, 0x00F3},  // ó
    {0xE4, 0x1ECD},  // ọ
    {0xE5, 0x1ED3},  // ồ
    {0xE6, 0x1ED5},  // ổ
    {0xE7, 0x1ED7},  // ỗ
    {0xE8, 0x1ED1},  // ố
    {0xE9, 0x1ED9},  // ộ
    {0xEA, 0x1EDD},  // ờ
    {0xEB, 0x1EDF},  // ở
    {0xEC, 0x1EE1},  // ỡ
    {0xED, 0x1EDB},  // ớ
    {0xEE, 0x1EE3},  // ợ
    {0xEF, 0x00F9},  // ù
    {0xF1, 0x1EE7},  // ủ
    {0xF2, 0x0169},  // ũ
    {0xF3, 0x00FA},  // ú
    {0xF4, 0x1EE5},  // ụ
    {0xF5, 0x1EEB},  // ừ
    {0xF6, 0x1EED},  // ử
    {0xF7, 0x1EEF},  // ữ
    {0xF8, 0x1EE9},  // ứ
    {0xF9, 0x1EF1},  // ự
    {0xFA, 0x1EF3},  // ỳ
    {0xFB, 0x1EF7},  // ỷ
    {0xFC, 0x1EF9},  // ỹ
    {0xFD, 0x00FD},  // ý
    {0xFE, 0x1EF5},  // ỵ
};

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

// One code point from s at i, moving i; false for bytes that are not
// UTF-8 (overlong forms, surrogates and values beyond U+10FFFF included).
bool NextCodePoint(const std::string& s, std::size_t& i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t c = b(i);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) return false;
    char32_t v = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        std::uint8_t n = b(i + static_cast<std::size_t>(k));
        if ((n & 0xC0) != 0x80) return false;
        v = (v << 6) | (n & 0x3F);
    }
    static const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (v < least[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
    cp = v;
    return true;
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

// The byte of one composed letter, 0 when the font has none.
std::uint8_t ByteOf(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    for (const Letter& l : Letters)
        if (l.cp == c) return l.byte;
    return 0;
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
        if (!NextCodePoint(s, i, cp)) {
            i = from + 1;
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
        std::uint8_t b = c.invalid ? 0 : ByteOf(Compose(c));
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

#include "tools/mavo-media/toml_guard.h"

#include <cstdint>

namespace {

// The length of the UTF-8 sequence at i, 0 when the bytes there are not
// UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut).
std::size_t Utf8Length(const std::string& s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t c = b(i);
    std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    std::uint32_t v = n == 1 ? c : n == 2 ? (c & 0x1Fu) : n == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3Fu);
    }
    static const std::uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (n > 1 && v < least[n]) return 0;
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    return n;
}

bool Beyond(char c) { return static_cast<std::uint8_t>(c) >= 0x80; }
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string TomlGuardProblem(const std::string& s, int& line) {
    line = 1;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = Utf8Length(s, i);
        if (n == 0) return "not UTF-8 (save the file as UTF-8)";
        if (s[i] == '\n') ++line;
        i += n;
    }
    enum { Normal, Comment, Basic, Literal, LongBasic, LongLiteral } state = Normal;
    line = 1;
    std::size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto at = [&](std::size_t k, const char* what) { return s.compare(k, std::char_traits<char>::length(what), what) == 0; };
    while (i < s.size()) {
        char c = s[i];
        switch (state) {
        case Normal:
            if (Beyond(c)) return "a letter beyond ASCII outside a string (text goes in quotes; so does a key: \"tên\" = ...)";
            if (c == '#') state = Comment;
            else if (at(i, "\"\"\"")) state = LongBasic, i += 2;
            else if (c == '"') state = Basic;
            else if (at(i, "'''")) state = LongLiteral, i += 2;
            else if (c == '\'') state = Literal;
            break;
        case Comment:
            if (c == '\n') state = Normal;
            break;
        case Literal:
            if (c == '\'' || c == '\n') state = Normal;
            break;
        case LongLiteral:
            if (at(i, "'''")) {
                // The last three quotes of a run of up to five close it.
                std::size_t run = 0;
                while (i + run < s.size() && s[i + run] == '\'' && run < 5) ++run;
                state = Normal, i += run;
                continue;
            }
            break;
        case Basic:
        case LongBasic:
            if (c == '\\') {
                std::size_t k = i + 1;
                if (k < s.size() && Beyond(s[k])) return "a backslash before a letter beyond ASCII (no escape is written so)";
                // A line-ending backslash: the text goes on at the next
                // character that is not white space.
                if (state == LongBasic && k < s.size() && Blank(s[k])) {
                    while (k < s.size() && Blank(s[k])) line += s[k++] == '\n';
                    if (k < s.size() && Beyond(s[k]))
                        return "a line-ending backslash, then a letter beyond ASCII first on the next line "
                               "(which toml++ cannot read: write the lines as an array, or end the line without the backslash)";
                    i = k;
                    continue;
                }
                i = k + 1;
                continue;
            }
            if (state == Basic && (c == '"' || c == '\n')) {
                state = Normal;
            } else if (state == LongBasic && at(i, "\"\"\"")) {
                std::size_t run = 0;
                while (i + run < s.size() && s[i + run] == '"' && run < 5) ++run;
                state = Normal, i += run;
                continue;
            }
            break;
        }
        if (c == '\n') ++line;
        ++i;
    }
    return "";
}

#include "tools/mavo-media/toml_guard.h"

#include "platform/wide_text.h"

#include <cstdint>

namespace {

constexpr char32_t PrivateFirst = 0xE000, PrivateLast = 0xF8FF;

// The code point at i and its length, 0 when the bytes there are not
// UTF-8 (overlong forms, surrogates, beyond U+10FFFF, cut).
std::size_t Decode(const std::string& s, std::size_t i, char32_t& v) {
    std::size_t next = i;
    return NextUtf8(s, next, v) ? next - i : 0;
}

int HexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A \u or \U escape at i that names a private-use letter.
bool PrivateEscape(const std::string& s, std::size_t i) {
    if (s[i] != '\\' || i + 1 >= s.size() || (s[i + 1] != 'u' && s[i + 1] != 'U')) return false;
    std::size_t digits = s[i + 1] == 'u' ? 4 : 8;
    if (i + 2 + digits > s.size()) return false;
    char32_t v = 0;
    for (std::size_t k = 0; k < digits; ++k) {
        int h = HexValue(s[i + 2 + k]);
        if (h < 0) return false;
        // Each digit shifts the value up four bits: E000 goes 0xE, 0xE0, 0xE00, 0xE000, which is
        // refused. Eight digits just fill the 32 bits.
        v = (v << 4) | static_cast<char32_t>(h);
    }
    return v >= PrivateFirst && v <= PrivateLast;
}

}  // namespace

bool ToGuardedToml(const std::string& s, std::string& guarded, TomlLetters& letters, std::string& why, int& line) {
    guarded.clear();
    letters.letters.clear();
    // Counted from 1 and raised only after a character has passed the checks, so on failure it is
    // the line of the refused one.
    line = 1;
    for (std::size_t i = 0; i < s.size();) {
        char32_t v = 0;
        std::size_t n = Decode(s, i, v);
        if (n == 0) return why = "not UTF-8 (save the file as UTF-8)", false;
        if (v >= PrivateFirst && v <= PrivateLast) return why = "a private-use character, which no text here can hold", false;
        if (PrivateEscape(s, i)) return why = "an escape of a private-use character, which no text here can hold", false;
        if (v == '\n') ++line;
        // A byte order mark stays itself only at the very start; further on, U+FEFF is replaced
        // like other letters.
        if (v < 0x80 || (i == 0 && v == 0xFEFF)) {
            guarded.append(s, i, n);
        } else {
            std::string letter = s.substr(i, n);
            std::size_t k = 0;
            while (k < letters.letters.size() && letters.letters[k] != letter) ++k;
            // The first "é" gets k = 0 and is written as U+E000, a later "é" finds 0 again, and a
            // new "ạ" gets 1, U+E001.
            if (k == letters.letters.size()) {
                // The range holds 6400 code points, k = 0 to 6399; one more would land past
                // U+F8FF, where RestoreLetters does not look.
                if (k > PrivateLast - PrivateFirst) return why = "more different letters than the reader can tell apart", false;
                letters.letters.push_back(letter);
            }
            AppendUtf8(guarded, PrivateFirst + static_cast<char32_t>(k));
        }
        i += n;
    }
    return true;
}

std::string RestoreLetters(const std::string& s, const TomlLetters& letters) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t v = 0;
        std::size_t n = Decode(s, i, v);
        // A byte that does not decode is copied alone. With v = 0 the subtraction below wraps, so
        // the range test must come before k is used.
        if (n == 0) n = 1, v = 0;
        std::size_t k = v - PrivateFirst;
        if (v >= PrivateFirst && v <= PrivateLast && k < letters.letters.size()) out += letters.letters[k];
        else out.append(s, i, n);
        i += n;
    }
    return out;
}

int LetterOutsideStrings(const std::string& s) {
    enum { Normal, Comment, Basic, Literal, LongBasic, LongLiteral } state = Normal;
    int line = 1;
    auto at = [&](std::size_t k, const char* what) { return s.compare(k, std::char_traits<char>::length(what), what) == 0; };
    // TOML lets one or two quotes stand right before the closing three, so a run of up to five
    // ends the string. Taking just three of four would leave one that seems to open a new string.
    auto closeRun = [&](std::size_t& i, char quote) {
        std::size_t run = 0;
        while (i + run < s.size() && s[i + run] == quote && run < 5) ++run;
        i += run;
        state = Normal;
    };
    std::size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') ++line;
        switch (state) {
        case Normal:
            if (static_cast<std::uint8_t>(c) >= 0x80) return line;
            // Three quotes are tested before one, or a long string would read as an empty short
            // one. The i += 2 and the ++i below pass all three.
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
            // A line end closes a short string even without its quote, so one missing quote does
            // not hide the rest of the text.
            if (c == '\'' || c == '\n') state = Normal;
            break;
        case LongLiteral:
            if (at(i, "'''")) {
                closeRun(i, '\'');
                // closeRun already stands on the next character; the ++i below would skip it, and
                // a line end there would go uncounted.
                continue;
            }
            break;
        case Basic:
        case LongBasic:
            if (c == '\\' && i + 1 < s.size()) {
                i += 1;  // the escaped character is text
                // The loop's own count sees only the backslash, so an escaped line end is counted
                // here.
                if (s[i] == '\n') ++line;
            } else if (state == Basic && (c == '"' || c == '\n')) {
                state = Normal;
            } else if (state == LongBasic && at(i, "\"\"\"")) {
                closeRun(i, '"');
                continue;
            }
            break;
        }
        ++i;
    }
    return 0;
}

int TooDeepLine(const std::string& s) {
    enum { Normal, Comment, Basic, Literal, LongBasic, LongLiteral } state = Normal;
    // One a table or array open; each counts itself and the parts of the
    // key being read in it.
    struct Frame {
        char kind;  // 'T' the file's top, '{' an inline table, '[' an array
        int parts;  // of the key read in it (or of the table header, at the top)
    };
    std::vector<Frame> open = {{'T', 0}};
    int depth = 0;            // the frames below the top and every part counted
    bool key = true;          // before a key or within one (not in a value)
    bool header = false;      // within a [table] header
    int line = 1;
    int headerParts = 0;      // of the [table] the keys below it lie in
    auto at = [&](std::size_t k, const char* what) { return s.compare(k, std::char_traits<char>::length(what), what) == 0; };
    auto part = [&] {
        ++open.back().parts;
        return ++depth + headerParts > MaxTomlDepth;
    };
    auto keyStart = [&](char c) {
        // The first character of a key counts its first part.
        return key && open.back().parts == 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '=' && c != '.' &&
               c != '}' && c != ',' && c != ']';
    };
    std::size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (state != Normal) {
            if (c == '\n') ++line;
            switch (state) {
            case Comment:
                if (c == '\n') --line, --i, state = Normal;  // seen again as the end of the line
                break;
            case Literal:
                if (c == '\'' || c == '\n') state = Normal;
                break;
            case LongLiteral:
                if (at(i, "\'\'\'")) state = Normal, i += 2;
                break;
            case Basic:
            case LongBasic:
                if (c == '\\' && i + 1 < s.size()) {
                    if (s[++i] == '\n') ++line;
                } else if (state == Basic && (c == '"' || c == '\n')) {
                    state = Normal;
                } else if (state == LongBasic && at(i, "\"\"\"")) {
                    state = Normal, i += 2;
                }
                break;
            default:
                break;
            }
            continue;
        }
        if (c == '#') {
            state = Comment;
            continue;
        }
        if (header) {
            if (c == '.' || (open.back().parts == 0 && c != ' ' && c != '\t' && c != ']')) {
                ++open.back().parts;
                if (open.back().parts > MaxTomlDepth) return line;
            }
            if (c == ']' || c == '\n') {
                header = false;
                headerParts = open.back().parts;
                open.back().parts = 0;
                if (i + 1 < s.size() && s[i + 1] == ']') ++i;
            }
        } else if (c == '\n') {
            ++line;
            if (open.size() == 1) {
                depth -= open.back().parts;
                open.back().parts = 0;
                key = true;
            }
        } else if (c == '[' && open.size() == 1 && key && open.back().parts == 0) {
            header = true;
            headerParts = 0;
            if (i + 1 < s.size() && s[i + 1] == '[') ++i;
        } else if (keyStart(c)) {
            if (part()) return line;
        } else if (key && c == '.') {
            if (part()) return line;
        } else if (key && c == '=') {
            key = false;
        } else if (c == '[' || c == '{') {
            open.push_back({c, 0});
            key = c == '{';
            if (++depth + headerParts > MaxTomlDepth) return line;
        } else if ((c == ']' && open.back().kind == '[') || (c == '}' && open.back().kind == '{')) {
            depth -= open.back().parts + 1;
            open.pop_back();
            key = false;
        } else if (c == ',' && open.back().kind == '{') {
            depth -= open.back().parts;
            open.back().parts = 0;
            key = true;
        }
        if (c == '"') state = at(i, "\"\"\"") ? (i += 2, LongBasic) : Basic;
        else if (c == '\'') state = at(i, "\'\'\'") ? (i += 2, LongLiteral) : Literal;
    }
    return 0;
}

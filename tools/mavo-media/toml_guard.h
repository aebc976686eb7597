// What Debian's toml++ (3.3) is given. Where it looks for white space at
// a letter beyond ASCII it can run into code it takes for unreachable (its
// issues 190 and 295: undefined behaviour), anywhere in a file. So it is
// given each such letter as a private-use one it passes over safely, and
// the strings it reads are given their letters back.
#pragma once

#include <string>
#include <vector>

struct TomlLetters {
    std::vector<std::string> letters;  // the k-th distinct letter (UTF-8) stands as U+E000 + k
};

// The text as toml++ is to read it; false, with why and the line, for
// bytes that are not UTF-8 and for private-use letters (written, or as
// \u escapes), which would not read back as written.
bool ToGuardedToml(const std::string& text, std::string& guarded, TomlLetters& letters, std::string& why, int& line);

// A string toml++ read from the guarded text, with its letters back.
std::string RestoreLetters(const std::string& s, const TomlLetters& letters);

// The first letter beyond ASCII outside a string or a comment (never
// valid TOML: a key of Vietnamese letters, most often): its line, 0 when
// there is none. For a message plainer than the parser's.
int LetterOutsideStrings(const std::string& text);

// The most levels of tables and arrays a product file may nest, dotted
// keys counting a level a part: the file needs 2 ([pages] licence = [...]
// is 3). toml++ reads nesting by recursion, so a deeper file could
// overflow its stack.
inline constexpr int MaxTomlDepth = 16;

// The first line at which the text nests deeper than MaxTomlDepth (table
// headers, dotted keys, arrays and inline tables, outside strings and
// comments), 0 when it does not.
int TooDeepLine(const std::string& text);

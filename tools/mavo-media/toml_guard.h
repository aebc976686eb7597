// What Debian's toml++ (3.3) cannot be given: where it looks for white
// space at a letter beyond ASCII (outside strings and comments, after a
// line-ending backslash) it runs into code it takes for unreachable (its
// issues 190 and 295, undefined behaviour). Such a letter is refused here
// first, with its line, as are bytes that are not UTF-8.
#pragma once

#include <string>

// "" when the text may go to toml++; else what is wrong, and line its line.
std::string TomlGuardProblem(const std::string& text, int& line);

// Bytes written so that any of them can be shown on a terminal or in a
// log line and read back: the printable ASCII bytes stand for themselves,
// the others as \xNN (two upper-case hex digits). Plain C++, no window
// code, so that tools can link it without the stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class ByteEscape : std::uint8_t {
    // For text between double quotes: a backslash as \\, a quote as \".
    InQuotes,
    // A backslash and a quote as \x5C and \x22, like the other escaped bytes.
    AllHex,
};

std::string EscapeBytes(std::string_view bytes, ByteEscape how = ByteEscape::InQuotes);

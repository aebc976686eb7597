/*
 * Escapes each byte by itself, so a UTF-8 letter of two bytes becomes two \xNN groups.
 */
#include "platform/byte_escape.h"

std::string EscapeBytes(std::string_view bytes, ByteEscape how) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        // A plain char may be negative, which would break the range tests and the index into hex.
        unsigned char c = static_cast<unsigned char>(ch);
        bool quoting = c == '\\' || c == '"';
        if (quoting && how == ByteEscape::InQuotes) {
            out += '\\';
            out += ch;
        } else if (c < 32 || c >= 127 || (quoting && how == ByteEscape::AllHex)) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

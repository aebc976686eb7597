#include "formats/numbers.h"

bool ParseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        unsigned d = static_cast<unsigned>(c - '0');
        if (v > (max - d) / 10) return false;  // past max, before it can wrap
        v = v * 10 + d;
    }
    value = v;
    return true;
}

bool ParseCanonicalDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    if (text.size() > 1 && text[0] == '0') return false;
    return ParseDecimal(text, max, value);
}

bool ParseLowerHex(const std::string& text, int digits, std::uint64_t& value) {
    if (digits < 1 || digits > 16 || text.size() != static_cast<std::size_t>(digits)) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    value = v;
    return true;
}

std::string LowerHex(std::uint64_t value, int digits) {
    static const char* const hex = "0123456789abcdef";
    std::string out(static_cast<std::size_t>(digits < 0 ? 0 : digits), '0');
    for (std::size_t i = out.size(); i-- > 0 && value != 0; value >>= 4) out[i] = hex[value & 15];
    return out;
}

// Texts of the program are byte strings of at most 255 bytes; whatever
// builds a longer one keeps its first 255.
#pragma once

#include <string>
#include <string_view>

constexpr std::size_t MaxShortString = 255;

inline std::string Cut255(std::string s) {
    if (s.size() > MaxShortString) s.resize(MaxShortString);
    return s;
}

// Joins pieces and cuts the result, as every built message does.
inline std::string Join255(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view p : parts) out.append(p);
    return Cut255(std::move(out));
}

// Reproducible random bytes for tests: the same seed gives the same bytes.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string b(n, '\0');
    for (char& c : b) c = static_cast<char>(gen() & 0xFF);
    return b;
}

/*
 * Runs one buffer through a whole digest; a failed start gives "".
 */
#include "platform/sha256.h"

std::string Sha256Hex(const void* data, std::size_t size) {
    Sha256State s;
    if (!Sha256Begin(s)) return std::string();
    Sha256Add(s, data, size);
    return Sha256End(s);
}

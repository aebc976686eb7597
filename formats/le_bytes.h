// Little-endian integers in bytes, as every file format of ours and of
// Windows (PE, .ico, .lnk, a packed file's header) keeps them. The reads
// take the bytes at p; the caller has checked that they are there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline std::uint16_t ReadLe16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t ReadLe64(const unsigned char* p) {
    return static_cast<std::uint64_t>(ReadLe32(p)) | static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32;
}
inline std::uint16_t ReadLe16(const std::string& b, std::size_t at) {
    return ReadLe16(reinterpret_cast<const unsigned char*>(b.data() + at));
}
inline std::uint32_t ReadLe32(const std::string& b, std::size_t at) {
    return ReadLe32(reinterpret_cast<const unsigned char*>(b.data() + at));
}
inline std::uint64_t ReadLe64(const std::string& b, std::size_t at) {
    return ReadLe64(reinterpret_cast<const unsigned char*>(b.data() + at));
}

inline void StoreLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void StoreLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void StoreLe64(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void StoreLe16(std::string& b, std::size_t at, std::uint16_t v) {
    StoreLe16(reinterpret_cast<unsigned char*>(b.data() + at), v);
}
inline void StoreLe32(std::string& b, std::size_t at, std::uint32_t v) {
    StoreLe32(reinterpret_cast<unsigned char*>(b.data() + at), v);
}

inline void AppendLe16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
inline void AppendLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void AppendLe64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

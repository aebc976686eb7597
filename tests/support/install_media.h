// Small install media for whole runs of the installer, made by the test
// itself: every picture of the installer's set as a stand-in of the right
// size in a colour of its own, a font, a keyboard table, little GIF
// pictures, packed payload files and the install list. Header only, so
// that fuzz targets and benchmarks use it too.
#pragma once

#include "codec/lzh.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace media {

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A raw picture of one colour.
inline std::string SolidImg(int width, int height, std::uint16_t color) {
    std::string s;
    s.reserve(static_cast<std::size_t>(width * height * 2));
    for (int i = 0; i < width * height; ++i) {
        s.push_back(static_cast<char>(color & 0xFF));
        s.push_back(static_cast<char>(color >> 8));
    }
    return s;
}

// A GIF of one colour, width x height. The LZW stream sends every pixel as
// a literal and a clear code after every second one, so the codes stay 3
// bits wide.
inline std::string SolidGif(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::string s = "GIF89a";
    auto word = [&](int v) {
        s.push_back(static_cast<char>(v & 0xFF));
        s.push_back(static_cast<char>(v >> 8));
    };
    word(width);
    word(height);
    s += '\x81';  // global table of 4 entries
    s += '\0';
    s += '\0';
    const std::uint8_t table[4][3] = {{r, g, b}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}};
    for (const auto& e : table)
        for (std::uint8_t c : e) s.push_back(static_cast<char>(c));
    s += ',';
    word(0);
    word(0);
    word(width);
    word(height);
    s += '\0';
    s += '\x02';  // LZW minimum code size
    std::string data;
    std::uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const int clear = 4, end = 5;
    int pixels = width * height;
    for (int i = 0; i < pixels; ++i) {
        if (i % 2 == 0) put(clear);
        put(0);
    }
    put(end);
    if (bits > 0) data.push_back(static_cast<char>(acc & 0xFF));
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - at);
        s.push_back(static_cast<char>(n));
        s += data.substr(at, n);
    }
    s += '\0';
    s += ';';
    return s;
}

// A packed payload file holding bytes under storedName.
inline std::string Packed(const std::string& storedName, const std::string& bytes) {
    std::string s(256, '\0');
    s[0] = static_cast<char>(storedName.size());
    s.replace(1, storedName.size(), storedName);
    std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    std::vector<std::uint8_t> stream = LZHPackBuffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return s + std::string(stream.begin(), stream.end());
}

// A stored payload file: the marker after the name, then the bytes as
// they are.
inline std::string Stored(const std::string& storedName, const std::string& bytes) {
    std::string s(256, '\0');
    s[0] = static_cast<char>(storedName.size());
    s.replace(1, storedName.size(), storedName);
    s.replace(1 + storedName.size(), 6, std::string("\0MAVOS", 6));
    std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return s + bytes;
}

// The compose rules of the test keyboard table: sequence, result.
struct Rule {
    const char* sequence;
    std::uint8_t result;
};
inline const std::vector<Rule>& TestRules() {
    static const std::vector<Rule> rules = {
        {"aa", 0xA1}, {"aw", 0xA0}, {"ee", 0xA2}, {"oo", 0xA3}, {"ow", 0xA4}, {"uw", 0xA5}, {"dd", 0xA6},
        {"af", 0xA7}, {"as", 0xAA}, {"aj", 0xAB}, {"\xA1s", 0xBD}, {"ej", 0xD1}, {"\xA2s", 0xD5},
        {"os", 0xE3}, {"\xA3j", 0xE9}, {"if", 0xD7}};
    return rules;
}

inline std::string KeyTable() {
    std::string s = "[Alphabet]\r\na\r\nb\r\n[end]\r\n[Rules]\r\n";
    for (const Rule& r : TestRules()) s += std::string(r.sequence) + "=" + static_cast<char>(r.result) + "\r\n";
    return s + "[end]\r\n";
}

// Every file the installer reads besides its payload, by name.
struct PictureFile {
    const char* name;
    int width;
    int height;
};
inline const std::vector<PictureFile>& ImgFiles() {
    static const std::vector<PictureFile> files = {
        {"exit32.img", 32, 32},  {"Exit32a.img", 32, 32}, {"win32.img", 32, 32},    {"Win32a.img", 32, 32},
        {"help32.img", 32, 32},  {"help32a.img", 32, 32}, {"butt.img", 83, 23},     {"butt1.img", 75, 23},
        {"butt-def.img", 75, 23}, {"form.img", 42, 75},   {"close.img", 16, 16},    {"HELP16.img", 16, 16},
        {"mini.img", 16, 16},    {"setup.img", 48, 48},   {"Copy.img", 48, 48},    {"user3232.img", 32, 32}};
    return files;
}

// The slide-show pictures in order, 40 x 30 each; picture n is drawn in
// SlideColor(n) (in RGB565 as SlideColor16).
inline const std::vector<std::string>& SlideNames() {
    static const std::vector<std::string> names = {"mavo.gif", "slide2.gif", "slide3.gif", "slide4.gif"};
    return names;
}
inline void SlideColor(int n, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    const std::uint8_t c[4][3] = {{248, 0, 0}, {0, 252, 0}, {0, 0, 248}, {248, 252, 0}};
    r = c[n - 1][0];
    g = c[n - 1][1];
    b = c[n - 1][2];
}
inline std::uint16_t SlideColor16(int n) {
    std::uint8_t r, g, b;
    SlideColor(n, r, g, b);
    return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The installer's own files into dir: pictures, font, keyboard table and
// GIFs. Picture i is filled with colour 0x0841 * (i + 1).
inline void WriteInstallerFiles(const std::filesystem::path& dir) {
    int i = 0;
    for (const PictureFile& f : ImgFiles()) {
        ++i;
        Write(dir / f.name, SolidImg(f.width, f.height, static_cast<std::uint16_t>(0x0841 * i)));
    }
    // A font whose glyphs are every other row lit.
    std::string font(4096, '\0');
    for (std::size_t k = 0; k < font.size(); k += 2) font[k] = '\x7E';
    Write(dir / "vn.bin", font);
    Write(dir / "keytab.inp", KeyTable());
    Write(dir / "logo.gif", SolidGif(20, 10, 8, 8, 8));
    for (int n = 1; n <= 4; ++n) {
        std::uint8_t r, g, b;
        SlideColor(n, r, g, b);
        Write(dir / SlideNames()[n - 1], SolidGif(40, 30, r, g, b));
    }
}

// setup.inf with two header lines, the entries and "[end]".
inline std::string InstallList(const std::vector<std::string>& entries, bool withEnd = true) {
    std::string s = "[Setup]\r\nMAVO\r\n";
    for (const std::string& e : entries) s += e + "\r\n";
    if (withEnd) s += "[end]\r\n";
    return s;
}

// Bytes that pack well and are not all the same: text-like.
inline std::string SampleText(std::size_t size, unsigned seed = 1) {
    static const char* const words[] = {"MAVO ", "chuong ", "trinh ", "hoc ", "tap ", "\r\n", "bai ", "so "};
    std::string s;
    unsigned x = seed;
    while (s.size() < size) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) & 7];
    }
    s.resize(size);
    return s;
}

// Bytes that pack to something of their own: words, and a random byte
// after one word in noiseOneIn.
inline std::string NoisyWords(unsigned seed, std::size_t size, unsigned noiseOneIn) {
    std::mt19937 rng(seed);
    const char* words[] = {"bai hoc ", "tu vung ", "MAVO ", "lesson ", "\r\n", "ngu phap "};
    std::string s;
    while (s.size() < size) {
        s += words[rng() % 6];
        if (rng() % noiseOneIn == 0) s += static_cast<char>(rng() & 0xFF);
    }
    s.resize(size);
    return s;
}

// Every file below a simulated drive, relative to it and sorted, but the
// registry stand-in's file: what an install left there.
inline std::vector<std::string> DriveFiles(const std::filesystem::path& drive) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(drive))
        if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), drive).string());
    std::sort(out.begin(), out.end());
    // The stand-in's registry hives are the system's, not files of the run.
    for (const char* hive : {"registry/HKCU.reg", "registry/HKLM.reg"})
        out.erase(std::remove(out.begin(), out.end(), hive), out.end());
    return out;
}

}  // namespace media

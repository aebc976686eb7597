// Small programs for media tests: the smallest 32-bit Windows program
// osslsigncode takes, and the same with a version resource of ours, as
// mavo-media's resource editor writes it (what verify takes for a program
// of ours).
#pragma once

#include "installer/product.h"
#include "tools/mavo-media/setup_resources.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace tiny {

inline void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
inline void Put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

// The smallest 32-bit Windows program osslsigncode takes: the headers and
// one section holding a "ret".
inline std::string TinyProgram() {
    std::string b(0x400, '\0');
    b[0] = 'M', b[1] = 'Z';
    Put32(b, 0x3C, 0x40);
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    Put16(b, 0x44, 0x14C);  // i386
    Put16(b, 0x46, 1);      // one section
    Put16(b, 0x54, 224);    // optional header
    Put16(b, 0x56, 0x0102);
    const std::size_t o = 0x58;
    Put16(b, o, 0x10B);  // PE32
    Put32(b, o + 4, 0x200);
    Put32(b, o + 16, 0x1000);  // entry
    Put32(b, o + 20, 0x1000);
    Put32(b, o + 28, 0x400000);
    Put32(b, o + 32, 0x1000);
    Put32(b, o + 36, 0x200);
    Put16(b, o + 40, 4);
    Put16(b, o + 48, 4);
    Put32(b, o + 56, 0x2000);
    Put32(b, o + 60, 0x200);
    Put16(b, o + 68, 2);  // GUI
    Put32(b, o + 72, 0x100000);
    Put32(b, o + 76, 0x1000);
    Put32(b, o + 80, 0x100000);
    Put32(b, o + 84, 0x1000);
    Put32(b, o + 92, 16);
    const std::size_t s = o + 224;
    b.replace(s, 5, ".text");
    Put32(b, s + 8, 0x1000);
    Put32(b, s + 12, 0x1000);
    Put32(b, s + 16, 0x200);
    Put32(b, s + 20, 0x200);
    Put32(b, s + 36, 0x60000020);
    b[0x200] = '\xC3';
    return b;
}

inline std::string OurTinyProgram() {
    ResetProduct();
    SetupEdits edits;
    edits.product = &Product;
    std::string out, why;
    EditSetupBytes(TinyProgram(), edits, out, why);
    return out;
}

// Media of the older kind: the media's Setup.exe (if any) without its
// seal, so that the checksum list is optional again. False if it does not
// take the edit.
inline bool UnsealSetup(const std::filesystem::path& media) {
    const std::filesystem::path exe = media / "Setup.exe";
    std::string why;
    return !std::filesystem::exists(exe) || EditSetupResources(exe.string(), SetupEdits(), why);
}

}  // namespace tiny

using tiny::OurTinyProgram;
using tiny::TinyProgram;
using tiny::UnsealSetup;

// The program information file the installer writes, field by field, as
// the format gives it; the tests check written shortcuts against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pif {

// The offset counts from the start of the file, and the length of bytes is the field's width, so
// padding has to be part of the string. The label serves only for messages.
struct Field {
    int offset;
    std::string bytes;  // the field's expected bytes
    const char* what;
};

// Low byte first: 640 is 0x0280 and becomes 80 02.
inline std::string W(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string B(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }
inline std::string Z(const std::string& s) { return s + std::string(1, '\0'); }

// Every non-zero byte of the template, as fields; the patched ones come
// from the arguments.
inline std::vector<Field> Expected(const std::string& titleField, const std::string& programField,
                                   const std::string& workDirField, const std::string& iconField,
                                   std::uint8_t closeFlag, std::uint8_t winFlags, std::uint8_t runMode,
                                   std::uint8_t fullScreen) {
    // The three words after a section name are the offset of the next section's name, the offset
    // of this section's data and the data's length. For section 2 the data at 0x19D with length
    // 0x68 ends at 0x205, where section 3 begins; 0xFFFF there marks the last section.
    return {
        {0x001, B(0x78), "checksum"},
        {0x002, titleField, "title"},
        {0x020, W(640), "maximum memory"},
        {0x022, W(0), "minimum memory"},
        {0x024, programField, "program"},
        {0x063, B(closeFlag), "close on exit"},
        {0x065, workDirField, "start-up folder"},
        {0x0A5, std::string(64, '\0'), "parameters"},
        {0x0E6, B(1), "screen pages"},
        {0x0E7, B(0), "first vector"},
        {0x0E8, B(0xFF), "last vector"},
        {0x0E9, B(25), "rows"},
        {0x0EA, B(80), "columns"},
        {0x0ED, W(7), "system memory"},
        {0x171, Z("MICROSOFT PIFEX"), "section 1"},
        {0x181, W(0x0187) + W(0x0000) + W(0x0171), "section 1 links"},
        {0x187, Z("WINDOWS 386 3.0"), "section 2"},
        {0x197, W(0x0205) + W(0x019D) + W(0x0068), "section 2 links"},
        {0x19D, W(640), "386 maximum memory"},
        {0x1A1, W(100) + W(50), "priorities"},
        {0x1A5, W(0xFFFF), "EMS"},
        {0x1A9, W(0xFFFF), "XMS"},
        {0x1AD, B(winFlags) + B(0x10) + B(runMode) + B(0), "386 flags"},
        {0x1B1, W(0x001F), "display flags"},
        {0x205, Z("WINDOWS VMM 4.0"), "section 3"},
        {0x215, W(0xFFFF) + W(0x021B) + W(0x01AC), "section 3 links"},
        {0x273, iconField, "icon file"},
        {0x2C5, B(2), "0x2C5"},
        {0x2D1, B(0x32), "0x2D1"},
        {0x2D3, B(1), "0x2D3"},
        {0x2DE, B(fullScreen), "full-screen marker"},
        {0x2DF, B(1), "0x2DF"},
        {0x2E3, B(5), "0x2E3"},
        {0x2E5, B(0x19), "0x2E5"},
        {0x2E7, B(3), "0x2E7"},
        {0x2E9, B(0xC8), "0x2E9"},
        {0x2EB, W(1000), "0x2EB"},
        {0x2ED, B(2), "0x2ED"},
        {0x2EF, B(0x0A), "0x2EF"},
        {0x2F1, B(1), "0x2F1"},
        {0x2F9, B(0x1C), "0x2F9"},
        {0x305, Z("Terminal") + std::string(23, '\0'), "raster font"},
        {0x325, Z("Lucida Console") + std::string(17, '\0'), "outline font"},
        {0x347, B(3), "0x347"},
        {0x357, B(0x16), "0x357"},
        {0x3C5, B(1), "0x3C5"},
    };
}

// A field of width bytes: the value, a NUL, and what the template had
// after it.
inline std::string Patched(const std::string& value, const std::string& templateField) {
    // The width stays the template's as long as the value and its NUL fit; a longer value would
    // make the field grow over its neighbours. Old bytes after the NUL remain: "C:\mavo\mavo.exe"
    // and its NUL take 17 bytes of the program field, so the final E of the template's path is
    // still there at index 17.
    std::string f = templateField;
    f.replace(0, value.size() + 1, value + std::string(1, '\0'));
    return f;
}

// The title is 30 bytes padded with spaces and has no NUL of its own; the three below are padded
// with NULs to 63, 64 and 80 bytes.
inline std::string TemplateTitle() { return "KELMIRA" + std::string(23, ' '); }
inline std::string TemplateProgram() { return Z("F:\\BMP\\KELMIRA.EXE") + std::string(63 - 19, '\0'); }
inline std::string TemplateWorkDir() { return Z("F:\\BMP") + std::string(64 - 7, '\0'); }
inline std::string TemplateIcon() { return Z("PIFMGR.DLL") + std::string(80 - 11, '\0'); }

// The default installation's shortcut (destination C:\mavo\).
inline std::vector<Field> ForDestination(const std::string& dest) {
    // The file names are joined straight onto dest, so it must end in a backslash.
    return Expected(Patched("Norvalestudia", TemplateTitle()), Patched(dest + "mavo.exe", TemplateProgram()),
                    Patched(dest, TemplateWorkDir()), Patched(dest + "mavo.ico", TemplateIcon()), 0x10, 0x02,
                    0x12, 0x00);
}

// "" when the file matches; otherwise what differs. Bytes that no field
// covers must be 0.
inline std::string Check(const std::string& file, const std::vector<Field>& fields) {
    // 967 is 0x3C7, the end of section 3's data (0x21B + 0x1AC). Checking the size first keeps the
    // compares and indexing below inside the file.
    if (file.size() != 967) return "size " + std::to_string(file.size());
    std::vector<bool> covered(967, false);
    std::string out;
    for (const Field& f : fields) {
        if (file.compare(static_cast<std::size_t>(f.offset), f.bytes.size(), f.bytes) != 0) out += std::string(f.what) + "; ";
        // Bytes count as covered even when the field differs, so a wrong field is reported once by
        // its label and not again byte by byte. A field must end within the 967 bytes, as this
        // index is not checked.
        for (std::size_t i = 0; i < f.bytes.size(); ++i) covered[f.offset + i] = true;
    }
    for (int i = 0; i < 967; ++i)
        if (!covered[i] && file[i] != 0) out += "byte " + std::to_string(i) + " not 0; ";
    // Differences are gathered rather than stopping at the first, so one failed test names them
    // all.
    return out;
}

}  // namespace pif

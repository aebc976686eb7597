// The names Windows keeps exactly as written: the one rule for the names
// packed files install as, the shortcut's name, program and icon, the
// slide pictures and the default folder, in the product file, in the
// product block and when the installer writes the link.
#pragma once

#include <cstddef>
#include <string>

enum class NameFault {
    None,
    Empty,               // an empty name, or an empty part (a root, "\\" twice)
    TooLong,             // more than MaxWindowsNameBytes
    NotUtf8,             // UTF-8 was asked for and the bytes are not
    Hidden,              // a code point that does not show as a letter
    DotPart,             // "." or ".."
    Control,             // a byte below 32, or DEL (127)
    DriveOrStream,       // ":"
    Reserved,            // one of \ / * ? " < > |
    TrailingDotOrSpace,  // Windows drops them
    Device,              // CON, NUL, COM1, LPT¹, CONIN$, ... with any extension
};

struct NameVerdict {
    NameFault fault = NameFault::None;
    std::string part;   // the part at fault (the whole name for a one-part rule)
    char byte = 0;      // Control, Reserved: the byte
    char32_t cp = 0;    // Hidden: the code point
    bool ok() const { return fault == NameFault::None; }
};

// A name's longest form in bytes: the field of a packed file's header.
constexpr std::size_t MaxWindowsNameBytes = 255;

// One part of a path, checked in this order: not empty, not "." or "..",
// no control byte (DEL too), no ":", none of \ / * ? " < > |, no trailing
// dot or space, no device name. Bytes of 128 and above pass: what they
// mean is the caller's code page.
NameVerdict WindowsPartVerdict(const std::string& part);

// A relative path below a folder, "\" between its parts, each a good part;
// at most MaxWindowsNameBytes. With utf8 the bytes must be UTF-8 and hold
// no HiddenCodePoint (checked before the parts).
NameVerdict WindowsPathVerdict(const std::string& path, bool utf8);

// One name, no folders: as WindowsPathVerdict, with "\" refused.
NameVerdict WindowsFileNameVerdict(const std::string& name, bool utf8);

// Whether Windows takes part for a device in every folder: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9, and COM and LPT
// with a superscript 1, 2 or 3 (in UTF-8), in any case, whatever follows
// the first dot and with spaces before it.
bool IsWindowsDeviceName(const std::string& part);

// The first code point of UTF-8 text that a name must not hold because it
// does not show as a letter, or changes how the letters around it show:
// the C1 controls (U+0080 to U+009F), the line and paragraph separators
// (U+2028, U+2029), the bidirectional marks, embeddings, overrides and
// isolates (U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), the
// zero-width characters (U+200B to U+200D, U+2060) and U+FEFF; 0 when
// there is none (bytes that are not UTF-8 are passed over).
char32_t HiddenCodePoint(const std::string& text);
// "U+202E", as messages name one.
std::string CodePointName(char32_t cp);

// The product block: what makes an installer one product's own (its name,
// texts, defaults, pictures and shortcut), carried in Setup.exe's
// resources as RCDATA "MAVOPRODUCT". mavo-media writes it from a product
// file; the installer reads it at start, its built-in settings being the
// default. Texts are bytes in the font's code page, except the
// Windows-facing ones (name, version, publisher, copyright, website,
// email, the shortcut's name, program and icon), which are UTF-8.
// The layout is in docs/media.md.
#pragma once

#include <string>
#include <vector>

extern const char* const ProductBlockResource;  // "MAVOPRODUCT"

// The pictures every installer showed before a product could name its own.
inline constexpr const char* DefaultLogo = "logo.gif";
inline constexpr const char* DefaultWelcomePicture = "setup.img";

struct ProductInfo {
    // UTF-8: what Windows shows (the list of installed apps, the link).
    std::string name;         // "MAVO"
    // The product's key: the entry in the list of installed apps, the
    // record's folder and the lock of a run are named by it. ASCII
    // letters, digits, ".", "-" and "_"; by default the name, where the
    // name is such a word.
    std::string id;           // "MAVO"
    std::string version;      // "1.0.0.0"
    std::string publisher;    // "MAVO project"
    std::string copyright;    // "Copyright (C) MAVO project"
    std::string website;      // "www.example.org/mavo"
    std::string email;        // "mavo@example.org"
    // Font code page: what the installer draws.
    std::string title;        // the window title, "MAVO version Demo"
    std::string welcomeName;  // the product's name in the welcome wording, "MAVO"
    std::vector<std::string> licence;  // the licence lines
    std::vector<std::string> credits;  // credit lines 2 to 4
    std::string defaultName, defaultPlace;  // the user details page's defaults
    std::string defaultFolder;              // "C:\\mavo"
    std::vector<std::string> slides;        // the slide-show pictures, 1 to 4
    // The logo at the bottom right of the welcome and user details pages
    // (a GIF, its palette index 23 transparent) and the welcome page's
    // picture (a 48 x 48 .img, its value 0 transparent); plain names of the
    // media folder. The block carries them only where they are not these.
    std::string logo = DefaultLogo;
    std::string welcomePicture = DefaultWelcomePicture;
    // UTF-8, relative to the destination folder.
    std::string shortcutName;     // "MAVO" (MAVO.lnk)
    std::string shortcutProgram;  // "mavo.exe"
    std::string shortcutIcon;     // "mavo.ico"
    // UTF-8, for package catalogues (winget's default locale): the
    // licence's name, one sentence about the product, the language of
    // both (BCP 47) and the product's short search term. Optional: the
    // block carries a line only for a value that is given.
    std::string licenceName;  // "Freeware"
    std::string description;  // "A desktop learning application ..."
    std::string locale;       // "en-US"
    std::string moniker;      // "mavo"
};

// Whether text can be a product's key: 1 to 64 of ASCII letters, digits,
// ".", "-" and "_", beginning with a letter or digit, not ending in "."
// and not a device name of Windows (CON, NUL, COM1, ...), so that it names
// a folder and a registry key alike. "" when it can, else why not.
std::string ProductIdProblem(const std::string& text);

std::string FormatProductBlock(const ProductInfo& product);
// False, with why in one line, for a block the writer would not write.
bool ParseProductBlock(const std::string& bytes, ProductInfo& product, std::string& why);

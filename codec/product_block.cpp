#include "codec/product_block.h"

#include "formats/page_limits.h"
#include "formats/windows_name.h"

#include <cstddef>

const char* const ProductBlockResource = "MAVOPRODUCT";

namespace {

const char* const Header = "MAVO product 1";

constexpr std::size_t MaxValueBytes = 255;

struct Single {
    const char* key;
    std::string ProductInfo::*field;
};
const Single Before[] = {
    {"name", &ProductInfo::name},          {"version", &ProductInfo::version},
    {"publisher", &ProductInfo::publisher}, {"copyright", &ProductInfo::copyright},
    {"website", &ProductInfo::website},    {"email", &ProductInfo::email},
    {"title", &ProductInfo::title},        {"welcome", &ProductInfo::welcomeName},
};
const Single After[] = {
    {"default-name", &ProductInfo::defaultName},
    {"default-place", &ProductInfo::defaultPlace},
    {"default-folder", &ProductInfo::defaultFolder},
};
const Single Shortcut[] = {
    {"shortcut-name", &ProductInfo::shortcutName},
    {"shortcut-program", &ProductInfo::shortcutProgram},
    {"shortcut-icon", &ProductInfo::shortcutIcon},
};
// Each a line of its own only when given, after the shortcut's: blocks
// written before they existed stay the bytes they were.
const Single Catalogue[] = {
    {"licence-name", &ProductInfo::licenceName},
    {"description", &ProductInfo::description},
    {"locale", &ProductInfo::locale},
    {"moniker", &ProductInfo::moniker},
};

void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += value;
    out += "\r\n";
}

// Wants a drive letter, a colon and a slash: "C:\" passes, "C:" and "\\server\x" do not. The
// length test comes first and guards the indexing.
bool FullPath(const std::string& p) {
    bool letter = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    return letter && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

// The folder below the drive's root, as Windows would make it ("/" taken
// for "\"); good when each part is a name Windows keeps.
bool FolderBelowRoot(const std::string& p) {
    std::string rest = p.substr(3);
    for (char& c : rest)
        if (c == '/') c = '\\';
    while (!rest.empty() && rest.back() == '\\') rest.pop_back();
    return WindowsPathVerdict(rest, true).ok();
}

bool Over(const std::string& text, int max) { return text.size() > static_cast<std::size_t>(max); }

// The limits every block must keep: what the pages hold and the names
// Windows keeps, as mavo-media checks them in a product file; why names
// the first one broken.
bool Limits(const ProductInfo& p, std::string& why) {
    auto present = [&](const auto& group) {
        for (const Single& s : group)
            if ((p.*s.field).empty()) return why = std::string("no ") + s.key, false;
        return true;
    };
    auto bounded = [&](const auto& group) {
        for (const Single& s : group)
            if ((p.*s.field).size() > MaxValueBytes) return why = std::string(s.key) + " of more than 255 bytes", false;
        return true;
    };
    auto n = [](int v) { return std::to_string(v); };
    auto many = [](const std::vector<std::string>& lines, int max) {
        return lines.size() > static_cast<std::size_t>(max);
    };
    if (!present(Before) || !present(Shortcut) || !bounded(Before) || !bounded(After) || !bounded(Shortcut) ||
        !bounded(Catalogue))
        return false;
    if (Over(p.name, limits::WindowsTextBytes) || Over(p.publisher, limits::WindowsTextBytes) ||
        Over(p.copyright, limits::WindowsTextBytes))
        return why = "a text Windows shows of more than " + n(limits::WindowsTextBytes) + " bytes", false;
    if (Over(p.website, limits::WebsiteBytes))
        return why = "website of more than " + n(limits::WebsiteBytes) + " bytes", false;
    if (Over(p.email, limits::EmailBytes)) return why = "email of more than " + n(limits::EmailBytes) + " bytes", false;
    if (Over(p.title, limits::TitleBytes)) return why = "title of more than " + n(limits::TitleBytes) + " bytes", false;
    if (Over(p.welcomeName, limits::WelcomeNameBytes))
        return why = "welcome of more than " + n(limits::WelcomeNameBytes) + " bytes", false;
    if (many(p.licence, limits::LicenceLines))
        return why = "more than " + n(limits::LicenceLines) + " licence lines", false;
    for (const std::string& l : p.licence)
        if (Over(l, limits::LicenceBytes))
            return why = "a licence line of more than " + n(limits::LicenceBytes) + " bytes", false;
    if (many(p.credits, limits::CreditLines))
        return why = "more than " + n(limits::CreditLines) + " credit lines", false;
    for (std::size_t i = 0; i < p.credits.size(); ++i) {
        // Lines 2 and 3 share their rows with the contact lines.
        const bool last = i + 1 == static_cast<std::size_t>(limits::CreditLines);
        const int max = last ? limits::CreditLastBytes : limits::CreditBesideContactBytes;
        if (Over(p.credits[i], max))
            return why = "credit line " + n(static_cast<int>(i) + 2) + " of more than " + n(max) + " bytes", false;
    }
    if (Over(p.defaultName, limits::DefaultBytes) || Over(p.defaultPlace, limits::DefaultBytes) ||
        Over(p.defaultFolder, limits::DefaultBytes))
        return why = "a default of more than " + n(limits::DefaultBytes) + " bytes", false;
    if (!FullPath(p.defaultFolder)) return why = "default-folder is not a full path", false;
    if (!FolderBelowRoot(p.defaultFolder)) return why = "default-folder is no folder Windows makes", false;
    if (p.slides.empty() || many(p.slides, limits::Slides)) return why = "not one to four slide pictures", false;
    for (const std::string& s : p.slides)
        if (Over(s, limits::SlideNameBytes) || !WindowsFileNameVerdict(s, true).ok())
            return why = "a slide picture that is not a plain name of up to " + n(limits::SlideNameBytes) + " bytes",
                   false;
    if (Over(p.logo, limits::SlideNameBytes) || !WindowsFileNameVerdict(p.logo, true).ok())
        return why = "a logo that is not a plain name of up to " + n(limits::SlideNameBytes) + " bytes", false;
    if (Over(p.welcomePicture, limits::SlideNameBytes) || !WindowsFileNameVerdict(p.welcomePicture, true).ok())
        return why = "a welcome picture that is not a plain name of up to " + n(limits::SlideNameBytes) + " bytes",
                   false;
    if (Over(p.shortcutName, limits::ShortcutNameBytes) || !WindowsFileNameVerdict(p.shortcutName, true).ok())
        return why = "shortcut-name is not a name Windows keeps", false;
    if (Over(p.shortcutProgram, limits::ShortcutPathBytes) || !WindowsPathVerdict(p.shortcutProgram, true).ok())
        return why = "shortcut-program is not a path Windows keeps", false;
    if (!p.shortcutIcon.empty() &&
        (Over(p.shortcutIcon, limits::ShortcutPathBytes) || !WindowsPathVerdict(p.shortcutIcon, true).ok()))
        return why = "shortcut-icon is not a path Windows keeps", false;
    return true;
}

}  // namespace

std::string ProductIdProblem(const std::string& t) {
    if (t.empty()) return "an empty key";
    if (t.size() > 64) return "more than 64 letters";
    auto alnum = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    for (char c : t)
        if (!alnum(c) && c != '.' && c != '-' && c != '_')
            return "only ASCII letters, digits, \".\", \"-\" and \"_\" (not \"" +
                   std::string(static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E ? "?" : std::string(1, c)) +
                   "\")";
    if (!alnum(t.front())) return "it must begin with a letter or digit";
    if (t.back() == '.') return "Windows drops a name's trailing dot";
    if (IsWindowsDeviceName(t)) return "\"" + t + "\" names a device on Windows";
    return "";
}

std::string FormatProductBlock(const ProductInfo& p) {
    std::string out = std::string(Header) + "\r\n";
    for (const Single& s : Before) {
        Line(out, s.key, p.*s.field);
        // A key of its own only where it is not the name: blocks of
        // products keyed by their name stay as they were.
        if (s.field == &ProductInfo::name && p.id != p.name) Line(out, "id", p.id);
    }
    for (const std::string& l : p.licence) Line(out, "licence", l);
    for (const std::string& l : p.credits) Line(out, "credits", l);
    for (const Single& s : After) Line(out, s.key, p.*s.field);
    for (const std::string& l : p.slides) Line(out, "slide", l);
    // Lines of their own only for pictures of the product's own: blocks of
    // products that show the built-in ones stay the bytes they were.
    if (p.logo != DefaultLogo) Line(out, "logo", p.logo);
    if (p.welcomePicture != DefaultWelcomePicture) Line(out, "welcome-picture", p.welcomePicture);
    for (const Single& s : Shortcut) Line(out, s.key, p.*s.field);
    for (const Single& s : Catalogue)
        if (!(p.*s.field).empty()) Line(out, s.key, p.*s.field);
    out += "end\r\n";
    return out;
}

bool ParseProductBlock(const std::string& bytes, ProductInfo& product, std::string& why) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t cr = bytes.find("\r\n", at);
        if (cr == std::string::npos) return why = "a line not ended by CR LF", false;
        lines.push_back(bytes.substr(at, cr - at));
        at = cr + 2;
    }
    if (lines.empty() || lines[0] != Header) return why = "not a product block (no \"MAVO product 1\")", false;
    if (lines.back() != "end") return why = "no end line", false;
    ProductInfo p;
    std::size_t i = 1;
    auto value = [&](const char* key, std::string& out) {
        std::string prefix = std::string(key) + ' ';
        if (i + 1 >= lines.size() || lines[i].compare(0, prefix.size(), prefix) != 0) return false;
        out = lines[i++].substr(prefix.size());
        return true;
    };
    auto many = [&](const char* key, std::vector<std::string>& out) {
        std::string v;
        while (value(key, v)) out.push_back(v);
    };
    auto singles = [&](const auto& group) {
        for (const Single& s : group) {
            if (!value(s.key, p.*s.field)) return why = std::string("no ") + s.key + " line where it belongs", false;
            if (s.field == &ProductInfo::name && !value("id", p.id)) p.id = p.name;
        }
        return true;
    };
    if (!singles(Before)) return false;
    many("licence", p.licence);
    many("credits", p.credits);
    if (!singles(After)) return false;
    many("slide", p.slides);
    // The writer leaves these lines out for the built-in pictures, so one
    // that names them is not its block.
    if (!value("logo", p.logo)) p.logo = DefaultLogo;
    else if (p.logo == DefaultLogo) return why = "a logo line naming the built-in logo", false;
    if (!value("welcome-picture", p.welcomePicture)) p.welcomePicture = DefaultWelcomePicture;
    else if (p.welcomePicture == DefaultWelcomePicture)
        return why = "a welcome-picture line naming the built-in picture", false;
    if (!singles(Shortcut)) return false;
    // The writer leaves out an empty one, so a line without a value is
    // not its block.
    for (const Single& s : Catalogue)
        if (value(s.key, p.*s.field) && (p.*s.field).empty()) return why = std::string("an empty ") + s.key + " line", false;
    if (i + 1 != lines.size()) return why = "line " + std::to_string(i + 1) + " is not one of the block's", false;
    for (const std::string& l : lines)
        if (l.find('\0') != std::string::npos) return why = "a NUL in a value", false;
        else if (l.find('\r') != std::string::npos || l.find('\n') != std::string::npos) return why = "a CR or LF in a value", false;
    if (!Limits(p, why)) return false;
    // A block without a key of its own is keyed by its name, as products
    // were before they had keys; one with a key must give a good one.
    if (p.id != p.name && !ProductIdProblem(p.id).empty()) return why = "id: " + ProductIdProblem(p.id), false;
    product = p;
    return true;
}

#include "codec/product_block.h"

#include <cstddef>

const char* const ProductBlockResource = "MAVOPRODUCT";

namespace {

const char* const Header = "MAVO product 1";

// What the pages can show: 14 licence lines of 80 bytes, three credit
// lines of 30, defaults of 40 bytes, one to four pictures of 20.
constexpr std::size_t MaxLicenceLines = 14, MaxLicenceBytes = 80;
constexpr std::size_t MaxCreditLines = 3, MaxCreditBytes = 30;
constexpr std::size_t MaxDefaultBytes = 40, MaxPictureBytes = 20, MaxSlides = 4;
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

void Line(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += value;
    out += "\r\n";
}

bool FullPath(const std::string& p) {
    bool letter = p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
    return letter && p[1] == ':' && (p[2] == '\\' || p[2] == '/');
}

bool PlainName(const std::string& n) {
    if (n.empty() || n == "." || n == "..") return false;
    for (char c : n)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

// The limits every block must keep; why names the first one broken.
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
    if (!present(Before) || !present(Shortcut) || !bounded(Before) || !bounded(After) || !bounded(Shortcut)) return false;
    if (p.licence.size() > MaxLicenceLines) return why = "more than 14 licence lines", false;
    for (const std::string& l : p.licence)
        if (l.size() > MaxLicenceBytes) return why = "a licence line of more than 80 bytes", false;
    if (p.credits.size() > MaxCreditLines) return why = "more than 3 credit lines", false;
    for (const std::string& l : p.credits)
        if (l.size() > MaxCreditBytes) return why = "a credit line of more than 30 bytes", false;
    if (p.defaultName.size() > MaxDefaultBytes || p.defaultPlace.size() > MaxDefaultBytes ||
        p.defaultFolder.size() > MaxDefaultBytes)
        return why = "a default of more than 40 bytes", false;
    if (!FullPath(p.defaultFolder)) return why = "default-folder is not a full path", false;
    if (p.slides.empty() || p.slides.size() > MaxSlides) return why = "not one to four slide pictures", false;
    for (const std::string& s : p.slides)
        if (s.size() > MaxPictureBytes || !PlainName(s)) return why = "a slide picture that is not a plain name of up to 20 bytes", false;
    if (p.logo.size() > MaxPictureBytes || !PlainName(p.logo)) return why = "a logo that is not a plain name of up to 20 bytes", false;
    if (p.welcomePicture.size() > MaxPictureBytes || !PlainName(p.welcomePicture))
        return why = "a welcome picture that is not a plain name of up to 20 bytes", false;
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
    std::string base;
    for (char c : t.substr(0, t.find('.'))) base += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    bool device = base == "CON" || base == "PRN" || base == "AUX" || base == "NUL";
    if (base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' && base[3] <= '9')
        device = true;
    if (device) return "\"" + t + "\" names a device on Windows";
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

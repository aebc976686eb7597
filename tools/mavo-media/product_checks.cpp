#include "tools/mavo-media/product_checks.h"

#include "codec/stored_path.h"
#include "codec/vn_codepage.h"
#include "formats/page_limits.h"
#include "formats/windows_name.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/product_pictures.h"
#include "tools/mavo-media/setup_resources.h"
#include "tools/mavo-media/winget.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>

namespace {

// Holds references only, so it must not outlive the arguments of CheckProductValues, where it is
// made for one call.
struct Checker {
    const std::string& path;
    const ProductValues& values;
    std::vector<std::string>& problems;

    // Null means the key was not given; a key given with an empty text still returns its value, so
    // each check decides for itself whether empty is allowed.
    const ProductValue* Given(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
    void Problem(int line, const std::string& what) {
        problems.push_back(path + ":" + std::to_string(line) + ": " + what);
    }
};

std::string Plural(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

// The cast matters where char is signed: the UTF-8 byte 0xE1 would be -31, below 0x20, and every
// Vietnamese letter would count as a control character.
bool HasControl(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// True for an empty text as well, so callers that need some text must test for that themselves.
bool IsPrintableAscii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

// A name or a text Windows shows that holds a character which does not
// show as a letter (U+202E reverses what follows it): "" when it has none.
std::string HiddenProblem(const std::string& text) {
    char32_t cp = HiddenCodePoint(text);
    if (cp == 0) return "";
    return "holds " + CodePointName(cp) +
           ", a character that does not show as a letter (a control, a line separator, a bidirectional or zero-width "
           "character)";
}

// A text the installer draws: into the font's code page, within max bytes.
// label names the key and, for an array, the line.
bool FontText(Checker& c, int line, const std::string& label, const std::string& utf8, int max, const char* room,
              std::string& out) {
    std::string bad;
    if (!Utf8ToFontBytes(utf8, out, bad)) {
        c.Problem(line, label + ": the font has no letter \"" + bad + "\" (" + CodePointsOf(bad) +
                            "); its letters are in docs/vn-codepage.md");
        return false;
    }
    // Measured after the conversion, where a letter is one byte: "Toán" is 5 bytes of UTF-8 but
    // counts as 4. out is already filled when this fails, so callers pass a local and copy it only
    // on true.
    if (static_cast<int>(out.size()) > max) {
        c.Problem(line, label + ": " + Plural(static_cast<int>(out.size()), "letter", "letters") + ", more than the " +
                            std::to_string(max) + " " + room);
        return false;
    }
    return true;
}

// A name Windows takes for one file or folder (the one Windows name rule),
// in the product file's words.
std::string NameText(const NameVerdict& v) {
    switch (v.fault) {
    case NameFault::None: return "";
    case NameFault::Empty: return "an empty name";
    case NameFault::TooLong: return "more than 255 bytes";
    case NameFault::NotUtf8: return "not UTF-8";
    case NameFault::Hidden: return HiddenProblem(v.part);
    case NameFault::DotPart: return "\"" + v.part + "\" is no name";
    case NameFault::Control:
    case NameFault::DriveOrStream:
    case NameFault::Reserved: {
        auto u = static_cast<unsigned char>(v.byte);
        std::string shown = u < 0x20 || u == 0x7F ? mm::Shown(std::string(1, v.byte)) : std::string(1, v.byte);
        return "\"" + shown + "\" cannot be in a Windows name";
    }
    case NameFault::TrailingDotOrSpace: return "Windows drops a name's trailing dot or space";
    case NameFault::Device: return "\"" + v.part + "\" names a device on Windows";
    }
    return "";
}
std::string WindowsNameProblem(const std::string& name) { return NameText(WindowsFileNameVerdict(name, true)); }

// A file below the destination folder, "\" or "/" between folders; "" when
// it is sound, else what is wrong.
std::string RelativePathProblem(std::string& p) {
    for (char& ch : p)
        if (ch == '/') ch = '\\';
    if (p.empty()) return "empty";
    if (p[0] == '\\' || (p.size() >= 2 && p[1] == ':')) return "must be relative to the destination folder";
    return NameText(WindowsPathVerdict(p, true));
}

void CheckWindowsText(Checker& c, const char* key, std::string& field, bool required) {
    const ProductValue* v = c.Given(key);
    if (v == nullptr) return;
    if (required && v->text.empty()) return c.Problem(v->line, std::string(key) + ": must not be empty");
    if (HasControl(v->text)) return c.Problem(v->line, std::string(key) + ": holds a control character (a tab, a line break)");
    std::string hidden = HiddenProblem(v->text);
    if (!hidden.empty()) return c.Problem(v->line, std::string(key) + ": " + hidden);
    if (static_cast<int>(v->text.size()) > limits::WindowsTextBytes)
        return c.Problem(v->line, std::string(key) + ": more than " + std::to_string(limits::WindowsTextBytes) + " bytes");
    field = v->text;
}

void CheckVersion(Checker& c, std::string& field) {
    const ProductValue* v = c.Given("product.version");
    if (v == nullptr) return;
    const std::string& s = v->text;
    int parts = 0;
    bool ok = !s.empty();
    // i may equal the size, so that a dot at the end yields one more, empty number: "1.2." is
    // refused at i = 4, while "1.2" leaves the loop with i = 4 past its size of 3.
    for (std::size_t i = 0; ok && i <= s.size();) {
        std::size_t end = s.find('.', i);
        if (end == std::string::npos) end = s.size();
        std::string n = s.substr(i, end - i);
        // The order matters: the digit and length tests come before std::stol, which would throw
        // on an empty text or on a number too large for it. Five digits still allow 99999, hence
        // the test against 65535. A fifth number fails on parts.
        ok = !n.empty() && n.size() <= 5 && n.find_first_not_of("0123456789") == std::string::npos &&
             std::stol(n) <= 65535 && ++parts <= 4;
        i = end + 1;
    }
    if (!ok) return c.Problem(v->line, "product.version: \"" + s + "\" is not one to four numbers from 0 to 65535 with dots between (1.2.0.0)");
    field = s;
}

// max and label belong together: the room left on the page depends on the label drawn before the
// text. label itself appears only in the message.
void CheckContact(Checker& c, const char* key, int max, const char* label, std::string& field) {
    const ProductValue* v = c.Given(key);
    if (v == nullptr) return;
    // IsPrintableAscii lets spaces and an empty text through, so both are tested here.
    if (!IsPrintableAscii(v->text) || v->text.find(' ') != std::string::npos || v->text.empty())
        return c.Problem(v->line, std::string(key) + ": must be plain ASCII without spaces (the installer draws it as it is)");
    if (static_cast<int>(v->text.size()) > max)
        return c.Problem(v->line, std::string(key) + ": " + std::to_string(v->text.size()) + " bytes, more than the " +
                                      std::to_string(max) + " that fit after \"" + label +
                                      "\" on the licence page (x 440 to the form's border)");
    field = v->text;
}

void CheckTitle(Checker& c, std::string& field) {
    const ProductValue* v = c.Given("pages.title");
    if (v == nullptr) return;
    // Windows draws the caption, not our font: ASCII reads the same in
    // every code page.
    if (v->text.empty() || !IsPrintableAscii(v->text))
        return c.Problem(v->line, "pages.title: must be plain ASCII, not empty (Windows shows it in the window's caption)");
    if (static_cast<int>(v->text.size()) > limits::TitleBytes)
        return c.Problem(v->line, "pages.title: more than " + std::to_string(limits::TitleBytes) + " bytes");
    field = v->text;
}

// With required false an empty text is not refused here but goes on to FontText like any other.
// The field is set only from a text that converted and fits.
void CheckFontKey(Checker& c, const char* key, int max, const char* room, bool required, std::string& field) {
    const ProductValue* v = c.Given(key);
    if (v == nullptr) return;
    if (required && v->text.empty()) return c.Problem(v->line, std::string(key) + ": must not be empty");
    std::string bytes;
    if (FontText(c, v->line, key, v->text, max, room, bytes)) field = bytes;
}

// maxBytes and rooms must each have maxLines entries, since line i is measured against entry i.
void CheckLines(Checker& c, const char* key, int maxLines, const int* maxBytes, const char* const* rooms,
                std::vector<std::string>& field) {
    const ProductValue* v = c.Given(key);
    if (v == nullptr) return;
    int n = static_cast<int>(v->lines.size());
    // No return here: the first maxLines lines are still checked, so their faults are reported
    // along with the count. ok is false by then, and the field stays as it was.
    if (n > maxLines) c.Problem(v->line, std::string(key) + ": " + std::to_string(n) + " lines, more than the page's " + std::to_string(maxLines));
    std::vector<std::string> out;
    bool ok = n <= maxLines;
    for (int i = 0; i < n && i < maxLines; ++i) {
        std::string bytes;
        // FontText stands before && ok so that it runs for every line; the other way round, the
        // first bad line would keep the later ones from being checked.
        ok = FontText(c, v->lineNumbers[i], std::string(key) + " line " + std::to_string(i + 1), v->lines[i], maxBytes[i],
                      rooms[i], bytes) && ok;
        out.push_back(bytes);
    }
    if (ok) field = out;
}

void CheckFolder(Checker& c, std::string& field) {
    const ProductValue* v = c.Given("defaults.folder");
    if (v == nullptr) return;
    std::string s = v->text;
    auto problem = [&](const std::string& what) { c.Problem(v->line, "defaults.folder: \"" + mm::Shown(s) + "\" " + what); };
    std::string hidden = HiddenProblem(s);
    if (!hidden.empty()) return problem(hidden);
    if (!IsPrintableAscii(s)) return problem("must be plain ASCII (the folder field draws no Vietnamese letters)");
    if (static_cast<int>(s.size()) > limits::DefaultBytes)
        return problem("is longer than the " + std::to_string(limits::DefaultBytes) + " bytes of the folder field");
    bool letter = s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
    if (!letter || s[1] != ':' || (s[2] != '\\' && s[2] != '/'))
        return problem("is not a full path (a drive, a colon and a backslash first: C:\\hoctoan)");
    std::string rest = s.substr(3);
    while (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
    if (rest.empty()) return problem("is a drive's root; the product needs a folder of its own");
    std::string why = RelativePathProblem(rest);
    if (!why.empty()) return problem("is no folder Windows makes: " + why);
    field = s;
}

void CheckShortcut(Checker& c, const char* key, bool onePart, int max, std::string& field) {
    const ProductValue* v = c.Given(key);
    if (v == nullptr) return;
    std::string p = v->text;
    std::string why = HiddenProblem(p);
    if (why.empty()) why = onePart ? WindowsNameProblem(p) : RelativePathProblem(p);
    if (why.empty() && static_cast<int>(p.size()) > max) why = "more than " + std::to_string(max) + " bytes";
    if (!why.empty()) return c.Problem(v->line, std::string(key) + ": \"" + mm::Shown(v->text) + "\": " + why);
    field = p;
}

// A path the product file gives: beside the product file, else in the
// assets folder the run uses (so that a copy of the demo's file works from
// anywhere). "" with found set, else what was looked for where.
std::string FindGivenPath(const std::string& productPath, const std::string& assets, const std::string& given,
                          std::string& found) {
    if (!given.empty() && given[0] == '/') {
        if (mm::IsFile(given)) return found = given, "";
        return "no such file";
    }
    std::size_t slash = productPath.rfind('/');
    std::string beside = slash == std::string::npos ? given : productPath.substr(0, slash + 1) + given;
    std::string inAssets = assets + "/" + given;
    if (mm::IsFile(beside)) return found = beside, "";
    if (mm::IsFile(inAssets)) return found = inAssets, "";
    return "no such file beside the product file (" + mm::Absolute(beside) + ") nor in the assets folder (" +
           mm::Absolute(inAssets) + ")";
}

// The names of the installer's own files that a picture of the product
// cannot take: the media carry them beside it.
bool IsFixedInstallerName(const std::string& name) {
    std::string n = mm::Lower(name);
    for (const std::string& b : mm::BuiltInPictures())
        if (n == mm::Lower(b)) return false;
    return mm::IsInstallerName(name);
}

// One picture: its name in the media (the path's last part), the file
// found, and the file judged for its place.
bool CheckPicture(Checker& c, const std::string& assets, int line, const std::string& key, const std::string& given,
                  mm::PictureKind kind, bool inFile, PictureSource& out) {
    std::string label = key + " \"" + mm::Shown(given) + "\": ";
    const std::string name = given.substr(given.rfind('/') + 1);
    const char* ext = kind == mm::PictureKind::WelcomePicture ? ".img" : ".gif";
    std::string why = IsPrintableAscii(given) && !given.empty() ? WindowsNameProblem(name) : "must be a plain ASCII file name or path";
    if (why.empty() && static_cast<int>(name.size()) > limits::SlideNameBytes)
        why = std::to_string(name.size()) + " bytes, more than the " + std::to_string(limits::SlideNameBytes) +
              " of a picture's name";
    if (why.empty() && (name.size() < 5 || mm::Lower(name.substr(name.size() - 4)) != ext))
        why = std::string("its name must end in ") + ext + (kind == mm::PictureKind::WelcomePicture
                                                              ? " (the welcome page draws a raw .img picture)"
                                                              : " (the installer reads a name without it as NAME.GIF)");
    if (why.empty() && IsFixedInstallerName(name)) why = "is the name of one of the installer's own files";
    std::string found;
    if (why.empty()) why = inFile ? FindGivenPath(c.path, assets, given, found) : "";
    if (why.empty() && !inFile) {
        found = assets + "/" + given;
        if (!mm::IsFile(found)) why = "is not given, and the build's own is not in the assets folder (" + mm::Absolute(found) + ")";
    }
    if (why.empty()) why = mm::PictureProblem(found, kind);
    if (!why.empty()) {
        if (!inFile) label = key + " (not given: the build's own \"" + given + "\"): ";
        c.Problem(line, label + why);
        return false;
    }
    out = {key, name, found};
    return true;
}

// The slides, the logo and the welcome picture: each the file's, or the
// build's own where it names none; all of them found and judged, and two
// of one name in the media (Windows does not tell case apart) only from
// one file.
void CheckPictures(Checker& c, const std::string& assets, ProductFile& out) {
    ProductInfo& p = out.product;
    const ProductValue* slides = c.Given("pages.slides");
    const ProductValue* logo = c.Given("pages.logo");
    const ProductValue* welcome = c.Given("pages.welcome_picture");
    bool ok = true, counted = true;
    std::vector<PictureSource> found;
    if (slides != nullptr) {
        int n = static_cast<int>(slides->lines.size());
        if (n < 1 || n > limits::Slides) {
            c.Problem(slides->line, "pages.slides: " + std::to_string(n) + " pictures; the copy page shows 1 to " +
                                        std::to_string(limits::Slides));
            ok = counted = false;
        }
    }
    std::vector<std::string> slideNames;
    const std::size_t slideCount = slides != nullptr ? slides->lines.size() : p.slides.size();
    for (std::size_t i = 0; counted && i < slideCount; ++i) {
        PictureSource s;
        const std::string given = slides != nullptr ? slides->lines[i] : p.slides[i];
        if (CheckPicture(c, assets, slides != nullptr ? slides->lineNumbers[i] : 1,
                         "pages.slides picture " + std::to_string(i + 1), given, mm::PictureKind::Slide, slides != nullptr, s)) {
            found.push_back(s);
            slideNames.push_back(s.name);
        } else {
            ok = false;
        }
    }
    PictureSource l, w;
    ok = CheckPicture(c, assets, logo != nullptr ? logo->line : 1, "pages.logo", logo != nullptr ? logo->text : p.logo,
                      mm::PictureKind::Logo, logo != nullptr, l) && ok;
    ok = CheckPicture(c, assets, welcome != nullptr ? welcome->line : 1, "pages.welcome_picture",
                      welcome != nullptr ? welcome->text : p.welcomePicture, mm::PictureKind::WelcomePicture,
                      welcome != nullptr, w) && ok;
    if (!ok) return;
    found.push_back(l);
    found.push_back(w);
    std::map<std::string, const PictureSource*> byName;
    for (const PictureSource& s : found) {
        auto [it, fresh] = byName.emplace(mm::Lower(s.name), &s);
        if (fresh || mm::Absolute(it->second->path) == mm::Absolute(s.path)) continue;
        const ProductValue* v = s.key == "pages.logo" ? logo : s.key == "pages.welcome_picture" ? welcome : slides;
        c.Problem(v != nullptr ? v->line : 1, s.key + " \"" + s.name + "\": " + it->second->key +
                                                  " names a picture of that name in the media from another file (" +
                                                  it->second->path + ", this one " + s.path + ")");
        return;
    }
    p.slides = slideNames;
    p.logo = l.name;
    p.welcomePicture = w.name;
    // Each name once, in the order the keys come.
    out.pictures.clear();
    for (const PictureSource& s : found) {
        bool seen = false;
        for (const PictureSource& o : out.pictures) seen = seen || mm::Lower(o.name) == mm::Lower(s.name);
        if (!seen) out.pictures.push_back(s);
    }
}

void CheckSetupIcon(Checker& c, const std::string& assets, ProductFile& out) {
    const ProductValue* v = c.Given("setup.icon");
    if (v == nullptr) return;
    std::string file;
    if (v->text.empty()) return c.Problem(v->line, "setup.icon: must name an .ico file");
    std::string where = FindGivenPath(c.path, assets, v->text, file);
    if (!where.empty()) return c.Problem(v->line, "setup.icon: " + mm::Shown(v->text) + ": " + where);
    std::string bytes;
    if (!mm::ReadAll(file, bytes)) return c.Problem(v->line, "setup.icon: " + file + ": " + std::strerror(errno));
    if (static_cast<long>(bytes.size()) > limits::IconFileBytes) return c.Problem(v->line, "setup.icon: " + file + ": more than 1 MiB");
    std::string why = IconFileProblem(bytes);
    if (!why.empty()) return c.Problem(v->line, "setup.icon: " + mm::Shown(file) + " " + why);
    out.icon = bytes;
    out.iconPath = file;
}

// The key that names the entry, the record's folder and the lock: given,
// or the name where the name is one.
void CheckProductId(Checker& c, ProductInfo& p) {
    if (const ProductValue* v = c.Given("product.id")) {
        std::string why = ProductIdProblem(v->text);
        if (!why.empty()) return c.Problem(v->line, "product.id: " + why);
        p.id = v->text;
        return;
    }
    p.id = p.name;
    if (!ProductIdProblem(p.name).empty()) {
        const ProductValue* name = c.Given("product.name");
        c.Problem(name != nullptr ? name->line : 1,
                  "product.name: \"" + mm::Shown(p.name) +
                      "\" cannot be the product's key (the entry in the list of installed apps, the record's folder): "
                      "give product.id, ASCII letters, digits, \".\", \"-\" and \"_\" (for example \"HocToan.Lop1\")");
    }
}

}  // namespace

void CheckProductValues(const std::string& path, const std::string& assets, const ProductValues& values,
                        ProductFile& out, std::vector<std::string>& problems) {
    Checker c{path, values, problems};
    ProductInfo& p = out.product;
    CheckWindowsText(c, "product.name", p.name, true);
    CheckProductId(c, p);
    out.idFromName = c.Given("product.id") == nullptr;
    CheckVersion(c, p.version);
    CheckWindowsText(c, "product.publisher", p.publisher, true);
    CheckWindowsText(c, "product.copyright", p.copyright, true);
    CheckContact(c, "product.website", limits::WebsiteBytes, "Website: ", p.website);
    CheckContact(c, "product.email", limits::EmailBytes, "Email: ", p.email);
    CheckTitle(c, p.title);
    CheckFontKey(c, "pages.welcome_name", limits::WelcomeNameBytes,
                 "that fit on a line of the welcome page", true, p.welcomeName);

    int licenceBytes[limits::LicenceLines];
    const char* licenceRooms[limits::LicenceLines];
    for (int i = 0; i < limits::LicenceLines; ++i) {
        licenceBytes[i] = limits::LicenceBytes;
        licenceRooms[i] = "that fit in the licence window (x 220 to its border)";
    }
    CheckLines(c, "pages.licence", limits::LicenceLines, licenceBytes, licenceRooms, p.licence);
    const int creditBytes[limits::CreditLines] = {limits::CreditBesideContactBytes, limits::CreditBesideContactBytes,
                                                  limits::CreditLastBytes};
    const char* const creditRooms[limits::CreditLines] = {"that fit left of \"Email:\" (x 220 to 440)",
                                                          "that fit left of \"Website:\" (x 220 to 440)",
                                                          "of the credits' last line"};
    CheckLines(c, "pages.credits", limits::CreditLines, creditBytes, creditRooms, p.credits);
    CheckPictures(c, assets, out);

    CheckFontKey(c, "defaults.name", limits::DefaultBytes, "of a field's default", false, p.defaultName);
    CheckFontKey(c, "defaults.place", limits::DefaultBytes, "of a field's default", false, p.defaultPlace);
    CheckFolder(c, p.defaultFolder);

    CheckShortcut(c, "shortcut.name", true, limits::ShortcutNameBytes, p.shortcutName);
    CheckShortcut(c, "shortcut.program", false, limits::ShortcutPathBytes, p.shortcutProgram);
    CheckShortcut(c, "shortcut.icon", false, limits::ShortcutPathBytes, p.shortcutIcon);
    CheckSetupIcon(c, assets, out);
    CheckCatalogueKeys(path, values, p, problems);
}

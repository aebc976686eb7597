#include "tools/mavo-media/winget.h"

#include "codec/stored_path.h"
#include "installer/exit_codes.h"
#include "installer/product.h"
#include "platform/pe_resources.h"
#include "platform/sha256.h"
#include "platform/wide_text.h"
#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/verify_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const WingetUsage =
    "usage: mavo-media winget SETUP.EXE --url URL --id PUBLISHER.PRODUCT --out DIR\n"
    "Writes winget's manifests of SETUP.EXE into DIR (made if missing): ID.yaml,\n"
    "ID.installer.yaml and ID.locale.LOCALE.yaml, ManifestVersion 1.10.0.\n"
    "  --url URL  the https address SETUP.EXE is downloaded from, as it is\n"
    "  --id ID    the package's identifier in winget, PUBLISHER.PRODUCT\n"
    "Exit codes: 0 written; 1 refused or failed (nothing written); 2 bad arguments.\n";

constexpr const char* ManifestVersion = "1.10.0";
// The RCDATA resource of a Setup.exe that carries its media inside it.
constexpr const char* MediaInsideResource = "MAVOMEDIA";
// The product block holds values of at most this many bytes.
constexpr std::size_t BlockValueBytes = 255;

// The code points of valid UTF-8 text; false when it is not UTF-8.
bool CodePoints(const std::string& text, std::vector<char32_t>& out) {
    out.clear();
    if (!IsUtf8(text)) return false;
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < text.size()) {
        if (!NextUtf8(text, i, cp)) return false;
        out.push_back(cp);
    }
    return true;
}

std::size_t Letters(const std::string& text) {
    std::vector<char32_t> cps;
    return CodePoints(text, cps) ? cps.size() : text.size();
}

// White space as the manifests' patterns (\s) take it.
bool IsSpace(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
           c == 0xFEFF;
}

bool HasControl(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// A text of the product a catalogue shows: UTF-8, no control, nothing
// that does not show as a letter; "" when it is such a text.
std::string ShownTextProblem(const std::string& text) {
    if (!IsUtf8(text)) return "it is not UTF-8";
    if (HasControl(text)) return "it holds a control character (a tab, a line break)";
    char32_t hidden = HiddenCodePoint(text);
    if (hidden != 0) return "it holds " + CodePointName(hidden) + ", a character that does not show as a letter";
    return "";
}

// winget's pattern of a locale (BCP 47 as it takes it), 20 letters at most.
bool IsLocale(const std::string& s) {
    if (s.empty() || s.size() > 20) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        std::size_t dash = s.find('-', at);
        parts.push_back(s.substr(at, dash == std::string::npos ? std::string::npos : dash - at));
        if (dash == std::string::npos) break;
        at = dash + 1;
    }
    auto letters = [&](const std::string& part, std::size_t max) {
        if (part.empty() || part.size() > max) return false;
        for (char c : part)
            if (!alpha(c)) return false;
        return true;
    };
    std::size_t next = 1;
    const std::string& first = parts[0];
    if (first.size() == 1) {
        // "i-klingon", "x-private": the one letter, then a part of letters.
        if (first != "i" && first != "I" && first != "x" && first != "X") return false;
        if (parts.size() < 2 || !letters(parts[1], first == "x" || first == "X" ? 8 : 20)) return false;
        next = 2;
    } else if (!letters(first, 3) || first.size() < 2) {
        return false;
    }
    for (std::size_t i = next; i < parts.size(); ++i)
        if (!letters(parts[i], 8)) return false;
    return true;
}

// Lower-case ASCII letters, digits and "-": a term people type.
bool IsMoniker(const std::string& s) {
    if (s.empty() || s.size() > 40) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return s.front() != '-' && s.back() != '-';
}

std::string Hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace

namespace mm {

std::string WingetIdProblem(const std::string& id) {
    std::vector<char32_t> cps;
    if (id.empty()) return "it is empty";
    if (!CodePoints(id, cps)) return "it is not UTF-8";
    if (cps.size() > 128) return "more than 128 letters";
    char32_t hidden = HiddenCodePoint(id);
    if (hidden != 0) return "it holds " + CodePointName(hidden) + ", a character that does not show as a letter";
    std::size_t parts = 1, run = 0;
    for (char32_t c : cps) {
        if (c == '.') {
            if (run == 0) return "a part between dots is empty (PUBLISHER.PRODUCT, one dot between parts)";
            ++parts, run = 0;
            continue;
        }
        if (IsSpace(c)) return "it holds white space";
        if (c < 0x20 || c == 0x7F) return "it holds a control character";
        if (c < 0x80 && std::strchr("\\/:*?\"<>|", static_cast<char>(c)) != nullptr)
            return std::string("it holds \"") + static_cast<char>(c) + "\", which winget does not take in an identifier";
        if (++run > 32) return "a part of more than 32 letters";
    }
    if (run == 0) return "a part between dots is empty (PUBLISHER.PRODUCT, one dot between parts)";
    if (parts < 2) return "it has no dot: winget's identifiers are PUBLISHER.PRODUCT";
    if (parts > 8) return "more than 8 parts between dots";
    return "";
}

std::string InstallerUrlProblem(const std::string& url) {
    if (url.size() > 2048) return "more than 2048 bytes";
    const std::string scheme = Lower(url.substr(0, url.find(':') == std::string::npos ? 0 : url.find(':')));
    if (scheme == "http") return "an http address: winget downloads installers over https only";
    if (scheme != "https" || url.compare(5, 3, "://") != 0) return "not an https:// address";
    for (std::size_t i = 0; i < url.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (c <= 0x20 || c >= 0x7F) return "a space, a control or a letter beyond ASCII (write it percent-encoded, %C3%A1)";
        const bool unreserved = std::isalnum(c) || std::strchr("-._~", c) != nullptr;
        const bool reserved = std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr;
        if (c == '%') {
            if (i + 2 >= url.size() || !std::isxdigit(static_cast<unsigned char>(url[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(url[i + 2])))
                return "a \"%\" that is not followed by two hex digits";
        } else if (!unreserved && !reserved) {
            return std::string("\"") + static_cast<char>(c) + "\" does not belong in an address (RFC 3986)";
        }
    }
    const std::size_t start = 8;
    const std::size_t end = url.find_first_of("/?#", start);
    const std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) return "it carries a user name or password; a published address must not";
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {
        std::size_t close = host.find(']');
        if (close == std::string::npos) return "an unclosed [ in the host";
        std::string after = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!after.empty() && (after[0] != ':' || after.find_first_not_of("0123456789", 1) != std::string::npos))
            return "a port that is not a number";
    } else if (std::size_t colon = host.find(':'); colon != std::string::npos) {
        std::string port = host.substr(colon + 1);
        host = host.substr(0, colon);
        if (port.find_first_not_of("0123456789") != std::string::npos) return "a port that is not a number";
    }
    if (host.empty() || host == "[]") return "it names no host";
    for (char c : host)
        if (std::strchr("[]", c) != nullptr && host.front() != '[') return "a [ or ] in the host";
    return "";
}

std::string YamlString(const std::string& utf8) {
    std::string out = "\"";
    std::size_t i = 0;
    char32_t cp = 0;
    while (i < utf8.size()) {
        const std::size_t from = i;
        if (!NextUtf8(utf8, i, cp)) {
            // Not UTF-8: the callers refuse such text; the byte is still
            // kept from the stream's structure.
            out += "\\x" + Hex2(static_cast<unsigned char>(utf8[from])).substr(2);
            i = from + 1;
            continue;
        }
        if (cp == '"') out += "\\\"";
        else if (cp == '\\') out += "\\\\";
        else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
                 cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF)
            out += "\\u" + Hex2(static_cast<unsigned>(cp));
        else out += utf8.substr(from, i - from);
    }
    return out + "\"";
}

namespace {

struct Manifest {
    std::string name;   // the file's name in DIR
    std::string text;
};

// The fields the manifests take from the product, checked against what
// winget takes; each problem names the product file's key.
struct CatalogueText {
    const char* field;   // the manifest's field
    const char* key;     // the product file's key
    const std::string* value;
    std::size_t min, max;  // in letters, as winget counts them
};

void Check(const CatalogueText& t, std::vector<std::string>& problems) {
    std::string why = ShownTextProblem(*t.value);
    const std::size_t n = Letters(*t.value);
    if (why.empty() && (n < t.min || n > t.max))
        why = std::to_string(n) + (n == 1 ? " letter" : " letters") + "; winget takes " + std::to_string(t.min) + " to " +
              std::to_string(t.max);
    if (!why.empty()) problems.push_back(std::string(t.key) + " (winget's " + t.field + "): " + why);
}

// PackageVersion's pattern: none of \ / : * ? " < > | or a control.
bool IsPackageVersion(const std::string& v) {
    if (v.empty() || Letters(v) > 128 || !IsUtf8(v)) return false;
    for (char c : v)
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("\\/:*?\"<>|", c) != nullptr) return false;
    return true;
}

std::string Head(const char* type) {
    return std::string("# Made with mavo-media winget.\n# yaml-language-server: $schema=https://aka.ms/winget-manifest.") +
           type + "." + ManifestVersion + ".schema.json\n\n";
}

std::string Field(const char* key, const std::string& quotedOrPlain, const char* indent = "") {
    return std::string(indent) + key + ": " + quotedOrPlain + "\n";
}

std::vector<Manifest> MakeManifests(const ProductInfo& p, const std::string& id, const std::string& url,
                                    const std::string& sha256, const std::string& locale) {
    const std::string common = Field("PackageIdentifier", YamlString(id)) + Field("PackageVersion", YamlString(p.version));
    const std::string tail = std::string("ManifestVersion: ") + ManifestVersion + "\n";

    std::string version = Head("version") + common + Field("DefaultLocale", YamlString(locale)) +
                          "ManifestType: version\n" + tail;

    std::string defaultLocale = Head("defaultLocale") + common + Field("PackageLocale", YamlString(locale)) +
                                Field("Publisher", YamlString(p.publisher)) + Field("PackageName", YamlString(p.name));
    if (!p.moniker.empty()) defaultLocale += Field("Moniker", YamlString(p.moniker));
    defaultLocale += Field("License", YamlString(p.licenceName));
    const std::size_t copyright = Letters(p.copyright);
    if (copyright >= 3 && copyright <= 512 && ShownTextProblem(p.copyright).empty())
        defaultLocale += Field("Copyright", YamlString(p.copyright));
    defaultLocale += Field("ShortDescription", YamlString(p.description)) + "ManifestType: defaultLocale\n" + tail;

    // The switches in full in each installer, as winget puts them on the
    // command line: the mode, the log, the scope (Custom), the folder last,
    // for /D= takes the rest of the line. The log's path may hold spaces
    // (a user's profile), so it is quoted; the folder needs no quotes.
    auto installer = [&](const char* scope, const char* scopeSwitch, bool elevation) {
        std::string s = "- Architecture: x86\n";
        s += Field("Scope", scope, "  ");
        s += Field("InstallerUrl", YamlString(url), "  ");
        s += Field("InstallerSha256", YamlString(sha256), "  ");
        s += "  InstallerSwitches:\n";
        s += Field("Silent", YamlString("/S"), "    ");
        s += Field("SilentWithProgress", YamlString("/S"), "    ");
        s += Field("InstallLocation", YamlString("/D=<INSTALLPATH>"), "    ");
        s += Field("Log", YamlString("/LOG=\"<LOGPATH>\""), "    ");
        s += Field("Custom", YamlString(scopeSwitch), "    ");
        if (elevation) s += Field("ElevationRequirement", "elevationRequired", "  ");
        return s;
    };
    std::string installers = Head("installer") + common + "InstallerType: exe\n" +
                             "InstallModes:\n- interactive\n- silent\n- silentWithProgress\n" +
                             "UpgradeBehavior: install\n" +
                             "InstallerSuccessCodes:\n- " + std::to_string(::ExitRestartNeeded) + "\n" +
                             "ExpectedReturnCodes:\n";
    const std::pair<int, const char*> expected[] = {
        {::ExitCancelled, "cancelledByUser"}, {::ExitAnotherRunning, "installInProgress"}, {::ExitDowngrade, "downgrade"}};
    for (const auto& [code, response] : expected)
        installers += "- InstallerReturnCode: " + std::to_string(code) + "\n  ReturnResponse: " + response + "\n";
    installers += Field("ProductCode", YamlString(p.id));
    installers += "AppsAndFeaturesEntries:\n";
    installers += Field("- DisplayName", YamlString(p.name));
    installers += Field("Publisher", YamlString(p.publisher), "  ");
    installers += Field("DisplayVersion", YamlString(p.version), "  ");
    installers += Field("ProductCode", YamlString(p.id), "  ");
    installers += "Installers:\n";
    installers += installer("user", "/CURRENTUSER", false);
    installers += installer("machine", "/ALLUSERS", true);
    installers += "ManifestType: installer\n" + tail;

    return {{id + ".yaml", version}, {id + ".installer.yaml", installers}, {id + ".locale." + locale + ".yaml", defaultLocale}};
}

// Makes dir and the folders above it that are missing.
bool MakeFolders(const std::string& dir, std::string& why) {
    std::string at;
    std::size_t i = 0;
    while (i <= dir.size()) {
        std::size_t slash = dir.find('/', i);
        if (slash == std::string::npos) slash = dir.size();
        at = dir.substr(0, slash);
        i = slash + 1;
        if (at.empty() || at == "." || at == "..") continue;
        struct stat st;
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return why = at + ": not a folder", false;
            continue;
        }
        if (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) return why = at + ": " + std::strerror(errno), false;
    }
    return true;
}

// Each file under a new name first, then moved into place: a link of the
// file's name is replaced, never written through, and a file is whole or
// as it was.
bool WriteManifests(const std::string& dir, const std::vector<Manifest>& files, std::string& why) {
    std::vector<std::string> staged;
    auto dropStaged = [&]() {
        for (const std::string& s : staged) ::unlink(s.c_str());
    };
    for (const Manifest& m : files) {
        const std::string tmp = dir + "/." + m.name + ".mavo-media-new." + std::to_string(::getpid());
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            why = tmp + ": " + std::strerror(errno);
            dropStaged();
            return false;
        }
        staged.push_back(tmp);
        std::size_t done = 0;
        while (done < m.text.size()) {
            ssize_t n = ::write(fd, m.text.data() + done, m.text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        const int error = errno;
        if (::close(fd) != 0 || done != m.text.size()) {
            why = tmp + ": " + std::strerror(done != m.text.size() ? error : errno);
            dropStaged();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(staged[i].c_str(), (dir + "/" + files[i].name).c_str()) != 0) {
            why = dir + "/" + files[i].name + ": " + std::strerror(errno);
            for (std::size_t j = i; j < staged.size(); ++j) ::unlink(staged[j].c_str());
            return false;
        }
    }
    return true;
}

// The program's part of a Setup.exe: at most this many bytes are kept.
constexpr std::size_t KeptBytes = 64u << 20;

// Reads path once, in blocks: its SHA-256 (upper-case hex) over every
// byte, its size, and its first KeptBytes bytes.
bool ReadProgram(const std::string& path, std::string& kept, std::int64_t& size, std::string& sha256, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return why = path + ": " + std::strerror(errno), false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return why = path + ": not a file", false;
    }
    if (st.st_size > 2147483647) {
        ::close(fd);
        return why = path + ": 2 GiB or more, no Setup.exe of ours", false;
    }
    Sha256State digest;
    if (!Sha256Begin(digest)) {
        ::close(fd);
        return why = "no SHA-256 can be taken here", false;
    }
    std::vector<char> block(1 << 20);
    size = 0;
    kept.clear();
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = "cannot read " + path + ": " + std::strerror(errno);
            ::close(fd);
            Sha256Drop(digest);
            return false;
        }
        if (n == 0) break;
        Sha256Add(digest, block.data(), static_cast<std::size_t>(n));
        if (kept.size() < KeptBytes) kept.append(block.data(), std::min(static_cast<std::size_t>(n), KeptBytes - kept.size()));
        size += n;
    }
    ::close(fd);
    sha256 = Upper(Sha256End(digest));
    if (sha256.size() != 64) return why = "no SHA-256 could be taken of " + path, false;
    return true;
}

int Usage(const std::string& message) {
    if (!message.empty()) Say(stderr, "mavo-media: winget: " + message);
    std::fputs(WingetUsage, stderr);
    return ExitUsage;
}

}  // namespace

int WingetMain(const std::vector<std::string>& args) {
    std::string setup, url, id, out;
    bool haveUrl = false, haveId = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into, bool* given) {
            if (i + 1 >= args.size()) return Usage(a + " needs a value"), false;
            into = args[++i];
            if (given != nullptr) *given = true;
            return true;
        };
        if (a == "--url") {
            if (!value(url, &haveUrl)) return ExitUsage;
        } else if (a == "--id") {
            if (!value(id, &haveId)) return ExitUsage;
        } else if (a == "--out") {
            if (!value(out, nullptr)) return ExitUsage;
        } else if (a == "-h" || a == "--help") {
            std::fputs(WingetUsage, stdout);
            return ExitDone;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown argument " + a);
        } else if (setup.empty()) {
            setup = a;
        } else {
            return Usage("one Setup.exe only (" + a + ")");
        }
    }
    if (setup.empty() || !haveUrl || !haveId || out.empty()) return Usage("");
    std::string why = InstallerUrlProblem(url);
    if (!why.empty()) return Usage("--url \"" + url + "\": " + why);
    why = WingetIdProblem(id);
    if (!why.empty()) return Usage("--id \"" + id + "\": " + why);

    // One read: the digest is of every byte, and the product of the same
    // bytes (the program's part: the media a single file carries lie
    // after its sections, and are hashed, not kept).
    std::string bytes, sha256;
    std::int64_t size = 0;
    if (!ReadProgram(setup, bytes, size, sha256, why)) Die(why);
    for (const CheckLine& line : CheckSetupProgram(bytes))
        if (line.kind == "BAD")
            Die(setup + ": " + line.text + (size > static_cast<std::int64_t>(bytes.size()) ? " (its first " +
                    std::to_string(KeptBytes >> 20) + " MiB read as the program)" : std::string()) +
                "; refused: nothing was written");

    PeImage image;
    if (!ReadPeImage(bytes, image, why)) Die(setup + ": " + why);
    ResetProduct();
    ProductInfo product = Product;
    const PeResource* block = FindPeResource(image, PeTypeRcData, ProductBlockResource);
    if (block != nullptr && !ParseProductBlock(block->data, product, why))
        Die(setup + ": its product block does not read (" + why + ")");

    std::vector<std::string> problems;
    const std::string from = block == nullptr ? "the build's own product (no product file)" : "its product file";
    if (product.licenceName.empty())
        problems.push_back("product.licence_name is not given in " + from + ": winget's License needs the licence's name");
    if (product.description.empty())
        problems.push_back("product.description is not given in " + from + ": winget's ShortDescription needs it");
    const std::string locale = product.locale.empty() ? "en-US" : product.locale;
    if (!IsLocale(locale)) problems.push_back("product.locale \"" + locale + "\" is not a locale winget takes (en-US, vi-VN)");
    if (!product.moniker.empty() && !IsMoniker(product.moniker))
        problems.push_back("product.moniker \"" + product.moniker + "\" is not 1 to 40 of a-z, 0-9 and \"-\"");
    if (!IsPackageVersion(product.version))
        problems.push_back("product.version \"" + product.version + "\" is not a version winget takes");
    const CatalogueText texts[] = {
        {"PackageName", "product.name", &product.name, 2, 256},
        {"Publisher", "product.publisher", &product.publisher, 2, 256},
        {"License", "product.licence_name", &product.licenceName, product.licenceName.empty() ? 0u : 3u, 512},
        {"ShortDescription", "product.description", &product.description, product.description.empty() ? 0u : 3u, 256},
        {"ProductCode", "product.id", &product.id, 1, 255},
    };
    for (const CatalogueText& t : texts) Check(t, problems);
    if (!problems.empty()) {
        for (const std::string& m : problems) Say(stderr, "mavo-media: " + setup + ": " + m);
        Die("refused: nothing was written");
    }
    if (FindPeResource(image, PeTypeRcData, MediaInsideResource) == nullptr)
        Warn(setup + " carries no media inside it: winget downloads this one file, and a Setup.exe of folder media "
                     "installs nothing without the folder beside it");

    const std::vector<Manifest> files = MakeManifests(product, id, url, sha256, locale);
    for (const Manifest& m : files)
        if (m.name.size() > 255) Die("--id \"" + id + "\": the file name " + m.name + " is longer than 255 bytes");
    std::string dir = out;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!MakeFolders(dir, why) || !WriteManifests(dir, files, why)) Die("cannot write the manifests: " + why);
    for (const Manifest& m : files) Say(stdout, dir + "/" + m.name);
    Say(stdout, "mavo-media: winget manifests of " + product.name + " " + product.version + " as " + id + ", InstallerSha256 " +
                    sha256);
    return ExitDone;
}

}  // namespace mm

void CheckCatalogueKeys(const std::string& path, const ProductValues& values, ProductInfo& p,
                        std::vector<std::string>& problems) {
    auto given = [&](const char* key) -> const ProductValue* {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    };
    auto problem = [&](const ProductValue& v, const std::string& what) {
        problems.push_back(path + ":" + std::to_string(v.line) + ": " + what);
    };
    struct Text {
        const char* key;
        const char* field;
        std::string ProductInfo::*into;
        std::size_t min, max;  // letters, as winget counts them
    };
    const Text texts[] = {
        {"product.licence_name", "License", &ProductInfo::licenceName, 3, 512},
        {"product.description", "ShortDescription", &ProductInfo::description, 3, 256},
    };
    for (const Text& t : texts) {
        const ProductValue* v = given(t.key);
        if (v == nullptr) continue;
        std::string why = ShownTextProblem(v->text);
        const std::size_t n = Letters(v->text);
        if (why.empty() && (n < t.min || n > t.max))
            why = std::to_string(n) + (n == 1 ? " letter" : " letters") + "; winget's " + t.field + " takes " +
                  std::to_string(t.min) + " to " + std::to_string(t.max);
        if (why.empty() && v->text.size() > BlockValueBytes)
            why = std::to_string(v->text.size()) + " bytes, more than the " + std::to_string(BlockValueBytes) +
                  " a value of Setup.exe's product block holds";
        if (!why.empty()) problem(*v, std::string(t.key) + ": " + why);
        else p.*t.into = v->text;
    }
    if (const ProductValue* v = given("product.locale")) {
        if (!IsLocale(v->text))
            problem(*v, "product.locale: \"" + mm::Shown(v->text) +
                            "\" is not a locale winget takes (a language and its region: en-US, vi-VN)");
        else p.locale = v->text;
    }
    if (const ProductValue* v = given("product.moniker")) {
        if (!IsMoniker(v->text))
            problem(*v, "product.moniker: \"" + mm::Shown(v->text) +
                            "\" is not 1 to 40 of a-z, 0-9 and \"-\" (the word people type: winget install mavo)");
        else p.moniker = v->text;
    }
}

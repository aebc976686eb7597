// Reading the product file with toml++: the tables and keys it may hold,
// each of the right type; what they hold is checked in product_checks.cpp.
#include "tools/mavo-media/product_file.h"

#include "tools/mavo-media/media_tool.h"
#include "tools/mavo-media/product_checks.h"
#include "tools/mavo-media/toml_guard.h"
#include "installer/product.h"

#include <toml++/toml.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

struct KnownKey {
    const char* name;  // "table.key"
    bool lines;        // an array of strings, else a string
};

// Every key a product file may hold (docs/product.md).
constexpr KnownKey Keys[] = {
    {"product.name", false},      {"product.id", false},       {"product.version", false},  {"product.publisher", false},
    {"product.copyright", false}, {"product.website", false},  {"product.email", false},
    {"pages.title", false},       {"pages.welcome_name", false}, {"pages.licence", true},
    {"pages.credits", true},      {"pages.slides", true},      {"defaults.name", false},
    {"defaults.place", false},    {"defaults.folder", false},  {"shortcut.name", false},
    {"shortcut.program", false},  {"shortcut.icon", false},    {"setup.icon", false},
    // The product's own pictures besides its slides.
    {"pages.logo", false},        {"pages.welcome_picture", false},
    // What package catalogues (winget) show besides the name.
    {"product.licence_name", false}, {"product.description", false}, {"product.locale", false}, {"product.moniker", false},
};

// Compares the full "table.key" text exactly, so "product.name" is found and "Product.name" is
// not. A null result is what marks a key as unknown to the loader.
const KnownKey* Find(const std::string& name) {
    for (const KnownKey& k : Keys)
        if (name == k.name) return &k;
    return nullptr;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

bool LoadProductFile(const std::string& path, const std::string& assets, ProductFile& out,
                     std::vector<std::string>& problems) {
    problems.clear();
    std::string text;
    if (!mm::ReadAll(path, text)) {
        problems.push_back(path + ": cannot read the product file: " + std::strerror(errno));
        return false;
    }
    int badLine = 0;
    std::string guarded, why;
    TomlLetters letters;
    if (!ToGuardedToml(text, guarded, letters, why, badLine)) {
        problems.push_back(path + ":" + std::to_string(badLine) + ": not TOML: " + why);
        return false;
    }
    if ((badLine = LetterOutsideStrings(text)) != 0) {
        problems.push_back(path + ":" + std::to_string(badLine) +
                           ": not TOML: a letter beyond ASCII outside a string (text goes in quotes, and so does a key: \"tên\" = ...)");
        return false;
    }
    if ((badLine = TooDeepLine(text)) != 0) {
        problems.push_back(path + ":" + std::to_string(badLine) + ": refused: nested deeper than " +
                           std::to_string(MaxTomlDepth) +
                           " levels (tables, arrays and the parts of dotted keys; a product file needs 3)");
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(guarded, path);
    } catch (const toml::parse_error& e) {
        problems.push_back(path + ":" + std::to_string(e.source().begin.line) + ":" +
                           std::to_string(e.source().begin.column) + ": not TOML: " +
                           RestoreLetters(std::string(e.description()), letters));
        return false;
    }
    auto where = [&](const toml::source_region& s) { return path + ":" + std::to_string(s.begin.line) + ": "; };

    ProductValues values;
    for (auto&& [tableKey, tableNode] : root) {
        std::string table = RestoreLetters(std::string(tableKey.str()), letters);
        const toml::table* t = tableNode.as_table();
        if (t == nullptr) {
            problems.push_back(where(tableKey.source()) + Quoted(table) +
                               ": unknown key (keys stand in the tables [product], [pages], [defaults], [shortcut] and [setup])");
            continue;
        }
        for (auto&& [key, node] : *t) {
            std::string name = table + "." + RestoreLetters(std::string(key.str()), letters);
            const KnownKey* known = Find(name);
            if (known == nullptr) {
                problems.push_back(where(key.source()) + Quoted(name) + ": unknown key");
                continue;
            }
            ProductValue v;
            v.line = static_cast<int>(key.source().begin.line);
            v.given = true;
            if (!known->lines) {
                if (!node.is_string()) {
                    problems.push_back(where(key.source()) + name + ": must be a string");
                    continue;
                }
                v.text = RestoreLetters(node.as_string()->get(), letters);
            } else {
                const toml::array* a = node.as_array();
                bool strings = a != nullptr;
                if (a != nullptr)
                    for (const toml::node& e : *a) strings = strings && e.is_string();
                if (!strings) {
                    problems.push_back(where(key.source()) + name + ": must be an array of strings, one a line");
                    continue;
                }
                for (const toml::node& e : *a) {
                    v.lines.push_back(RestoreLetters(e.as_string()->get(), letters));
                    v.lineNumbers.push_back(static_cast<int>(e.source().begin.line));
                }
            }
            values[name] = v;
        }
    }

    // What the file leaves out stays as the build has it.
    ResetProduct();
    out = ProductFile{};
    out.product = Product;
    CheckProductValues(path, assets, values, out, problems);
    return problems.empty();
}

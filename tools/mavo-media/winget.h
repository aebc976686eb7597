// mavo-media winget: the three files of winget's multi-file manifest
// (version, default locale, installer; ManifestVersion 1.10.0) for a
// Setup.exe that is published at an https address. What they say of the
// product comes from Setup.exe's own product block, read as the installer
// reads it; docs/deployment.md, "Publishing to winget".
#pragma once

#include "codec/product_block.h"
#include "tools/mavo-media/product_checks.h"

#include <string>
#include <vector>

namespace mm {

int WingetMain(const std::vector<std::string>& args);

// Why winget would not take text as a PackageIdentifier (2 to 8 parts
// between dots, each 1 to 32 letters, none of them white space, a control
// or one of \ / : * ? " < > |; 128 letters in all), or why it cannot name
// the manifests' files (not UTF-8, a character that does not show as a
// letter); "" when it can.
std::string WingetIdProblem(const std::string& id);
// Why url cannot be an InstallerUrl: winget downloads installers over
// https only; the address must be ASCII as URLs are written (RFC 3986,
// other letters percent-encoded), name a host and carry no user name or
// password; 2048 bytes at most. "" when it can.
std::string InstallerUrlProblem(const std::string& url);
// UTF-8 text as one YAML double-quoted scalar: every character that YAML
// would take for markup stays inside the quotes, and every one that is
// not printable (controls, C1, line separators, U+FEFF) is escaped.
std::string YamlString(const std::string& utf8);

}  // namespace mm

// The product file's keys for package catalogues (product.licence_name,
// product.description, product.locale, product.moniker), checked as
// winget takes them; each problem, with its line, goes to problems.
void CheckCatalogueKeys(const std::string& path, const ProductValues& values, ProductInfo& product,
                        std::vector<std::string>& problems);

#include "installer/uninstall_entry.h"

#include "installer/install_log.h"
#include "installer/installer_state.h"
#include "installer/product.h"
#include "platform/files.h"
#include "platform/program_file.h"
#include "platform/registry.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// A website as a link that opens: with a scheme.
std::string WebAddress(const std::string& site) {
    if (site.empty() || site.find("://") != std::string::npos) return site;
    return "http://" + site;
}

}  // namespace

bool WriteUninstallEntry(const InstallRecord& record, const std::string& location) {
    const std::string key = UninstallKey();
    if (record.product != Product.id || Product.id.find('\\') != std::string::npos) return false;
    std::string uninstaller = UninstallFolder() + "\\Uninstall.exe";
    std::string icon = Product.shortcutIcon.empty() ? uninstaller + ",0" : location + "\\" + Product.shortcutIcon;
    bool ok = RegistrySetString(key, "DisplayName", Product.name);
    ok = ok && RegistrySetString(key, "DisplayVersion", Product.version);
    ok = ok && RegistrySetString(key, "Publisher", Product.publisher);
    ok = ok && RegistrySetString(key, "DisplayIcon", icon);
    ok = ok && RegistrySetString(key, "InstallLocation", location);
    ok = ok && RegistrySetString(key, "UninstallString", Quoted(uninstaller));
    ok = ok && RegistrySetString(key, "QuietUninstallString", Quoted(uninstaller) + " /S");
    ok = ok && RegistrySetString(key, "InstallDate", LocalDateText());
    ok = ok && RegistrySetString(key, "URLInfoAbout", WebAddress(Product.website));
    ok = ok && RegistrySetNumber(key, "NoModify", 1);
    ok = ok && RegistrySetNumber(key, "NoRepair", 1);
    std::uint32_t size = 0;
    if (!RegistryGetNumber(key, "EstimatedSize", size)) ok = ok && RegistrySetNumber(key, "EstimatedSize", 0);
    return ok;
}

void UpdateUninstallSize(std::int64_t bytes) {
    // Rounds up: 1024 bytes give 1, 1025 give 2.
    std::int64_t kib = (bytes + 1023) / 1024;
    // The registry number has 32 bits; a larger size is capped here because the cast would wrap
    // it.
    if (kib > 0xFFFFFFFFLL) kib = 0xFFFFFFFFLL;
    RegistrySetNumber(UninstallKey(), "EstimatedSize", static_cast<std::uint32_t>(kib));
}

bool RemoveUninstallEntry(const InstallRecord& record) {
    if (record.entry.empty()) return true;
    // The name comes from the record, so a mismatch deletes nothing.
    if (record.entry != UninstallKeyPrefix + record.product) return false;
    return RegistryDeleteKey(record.entry);
}

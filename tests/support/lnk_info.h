// A shell link as an outside reader sees it: Debian's lnkinfo
// (liblnk-utils), its "Name : value" lines as a map.
#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace lnk {

inline std::string Output(const std::string& command) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

// lnkinfo's "Name\t\t: value" lines, its "Contains ..." lines as keys
// "flag: Contains ...", and the whole text as "raw".
inline std::map<std::string, std::string> Info(const std::string& file) {
    std::map<std::string, std::string> fields;
    std::string quoted = "'";
    for (char c : file) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::string text = Output("lnkinfo " + quoted + " 2>&1");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        std::size_t colon = line.find(": ");
        std::size_t first = line.find_first_not_of('\t');
        if (colon != std::string::npos) {
            std::string key = line.substr(first, colon - first);
            while (!key.empty() && (key.back() == '\t' || key.back() == ' ')) key.pop_back();
            fields[key] = line.substr(colon + 2);
        } else if (first != std::string::npos && line.rfind("\tContains ", 0) == 0) {
            fields["flag: " + line.substr(first)] = "yes";
        }
    }
    fields["raw"] = text;
    return fields;
}

// "" when the link at file points at program in folder, starts in folder,
// takes its icon from icon and carries description; else what differs.
inline std::string Check(const std::string& file, const std::string& folder, const std::string& program,
                         const std::string& icon, const std::string& description) {
    auto info = Info(file);
    std::string faults;
    auto expect = [&](const char* key, const std::string& want) {
        if (info[key] != want) faults += std::string(key) + " is \"" + info[key] + "\", wanted \"" + want + "\"; ";
    };
    expect("Local path", folder + "\\" + program);
    expect("Working directory", folder);
    expect("Icon location", folder + "\\" + icon);
    expect("Description", description);
    return faults.empty() ? faults : faults + "\n" + info["raw"];
}

}  // namespace lnk

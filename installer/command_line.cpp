#include "installer/command_line.h"

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether text begins with the switch name (upper case), without regard to case.
bool Starts(const std::string& text, const char* name) {
    std::size_t i = 0;
    for (; name[i] != 0; ++i)
        if (i >= text.size() || Fold(text[i]) != name[i]) return false;
    return true;
}

bool Same(const std::string& text, const char* name) {
    return Starts(text, name) && text.size() == std::char_traits<char>::length(name);
}

bool Space(char c) { return c == ' ' || c == '\t'; }

std::string Trimmed(std::string s) {
    while (!s.empty() && Space(s.back())) s.pop_back();
    return s;
}

}  // namespace

std::vector<CommandArgument> SplitCommandLine(const std::string& line) {
    std::vector<CommandArgument> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && Space(line[i])) ++i;
        if (i >= line.size()) break;
        CommandArgument a;
        a.at = i;
        bool quoted = false;
        while (i < line.size() && (quoted || !Space(line[i]))) {
            if (line[i] == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    a.text.append(n / 2, '\\');
                    if (n % 2 == 1) a.text += '"', ++i;
                } else {
                    a.text.append(n, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    a.text += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            a.text += line[i++];
        }
        out.push_back(a);
    }
    return out;
}

namespace {

bool ParseAll(const std::string& line, SetupOptions& o, std::string& why) {
    const std::vector<CommandArgument> args = SplitCommandLine(line);
    auto value = [&](const std::string& arg, const char* name, bool& has, std::string& out) {
        if (has) return why = std::string(name) + " is given twice", false;
        has = true;
        out = arg.substr(std::char_traits<char>::length(name));
        return true;
    };
    // A first pass for /S alone, so that a bad line later on is still
    // told the silent way.
    for (const CommandArgument& a : args) {
        if (Starts(a.text, "/D=")) break;
        if (Same(a.text, "/S")) o.silent = true;
    }
    for (const CommandArgument& a : args) {
        const std::string& t = a.text;
        if (Starts(t, "/D=")) {
            if (o.hasFolder) return why = "/D= is given twice", false;
            o.hasFolder = true;
            if (line[a.at] != '"') {
                // As NSIS takes it: the rest of the line is the folder.
                std::string rest = Trimmed(line.substr(a.at + 3));
                if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
                o.folder = rest;
                if (o.folder.empty()) return why = "/D= names no folder", false;
                break;
            }
            o.folder = t.substr(3);
            if (o.folder.empty()) return why = "/D= names no folder", false;
        } else if (Same(t, "/S")) {
            o.silent = true;
        } else if (Same(t, "/?") || Same(t, "/HELP")) {
            o.help = true;
        } else if (Same(t, "/NOSHORTCUT")) {
            o.noShortcut = true;
        } else if (Same(t, "/ALLUSERS")) {
            o.allUsers = true;
        } else if (Same(t, "/CURRENTUSER")) {
            o.currentUser = true;
        } else if (Same(t, "/ALLOWDOWNGRADE")) {
            o.allowDowngrade = true;
        } else if (Starts(t, "/NAME=")) {
            if (!value(t, "/NAME=", o.hasName, o.name)) return false;
        } else if (Starts(t, "/PLACE=")) {
            if (!value(t, "/PLACE=", o.hasPlace, o.place)) return false;
        } else if (Starts(t, "/LOG=")) {
            if (!value(t, "/LOG=", o.hasLog, o.log)) return false;
            if (o.log.empty()) return why = "/LOG= names no file", false;
        } else {
            return why = "unknown switch " + t, false;
        }
    }
    if (o.allUsers && o.currentUser) return why = "/ALLUSERS and /CURRENTUSER together", false;
    return true;
}

}  // namespace

bool ParseSetupCommandLine(const std::string& line, SetupOptions& o, std::string& why) {
    if (ParseAll(line, o, why)) return true;
    // A bad line is still logged where the line asks for a log.
    SetupOptions first;
    for (const CommandArgument& a : SplitCommandLine(line)) {
        if (Starts(a.text, "/D=")) break;
        if (Starts(a.text, "/LOG=") && a.text.size() > 5 && !first.hasLog) first.hasLog = true, first.log = a.text.substr(5);
    }
    if (!o.hasLog && first.hasLog) o.hasLog = true, o.log = first.log;
    return false;
}

std::string CommandLineHelp() {
    return "Setup [/S] [/ALLUSERS | /CURRENTUSER] [/NAME=TEXT] [/PLACE=TEXT]\r"
           "      [/NOSHORTCUT] [/LOG=FILE] [/D=FOLDER]\r"
           "\r"
           "/S            silent: no window, no question; the exit code tells\r"
           "/D=FOLDER     the destination folder; last, the rest of the line\r"
           "/NAME=TEXT    the user's name\r"
           "/PLACE=TEXT   the user's place\r"
           "/NOSHORTCUT   no desktop shortcut\r"
           "/LOG=FILE     a log of the run (UTF-8)\r"
           "/ALLUSERS     for every user of the computer (administrator)\r"
           "/CURRENTUSER  for this user only (the default)\r"
           "/ALLOWDOWNGRADE  an older version over a newer one, silent\r"
           "/?            this list\r"
           "\r"
           "Exit codes: 0 done, 1602 cancelled, 1603 failed, 1618 another\r"
           "setup is running, 1638 a newer version is installed, 3010\r"
           "restart needed, 87 bad command line, 740 administrator rights.";
}

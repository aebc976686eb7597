// Setup.exe's command line, as deployment tools give it: switches without
// regard to case, values after "=", quoted as Windows' argument rules
// quote them; "/D=" takes the rest of the line, as NSIS does, so a folder
// with spaces needs no quotes. docs/deployment.md lists the switches.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct SetupOptions {
    bool help = false;        // /?
    bool silent = false;      // /S
    bool noShortcut = false;  // /NOSHORTCUT
    bool allUsers = false;    // /ALLUSERS
    bool currentUser = false; // /CURRENTUSER
    bool allowDowngrade = false;  // /ALLOWDOWNGRADE
    bool hasFolder = false, hasName = false, hasPlace = false, hasLog = false;
    std::string folder, name, place, log;  // UTF-8, as given
};

// Reads the line after the program's name (UTF-8). False, with why in one
// line, for an unknown switch, a value missing or given twice, or two
// scopes at once; what was read before stays in options (so that /S is
// known when the line is bad).
bool ParseSetupCommandLine(const std::string& line, SetupOptions& options, std::string& why);

// The arguments of a line as Windows' C run-time splits them: spaces and
// tabs between arguments outside quotes, "" inside quotes a quote,
// 2n backslashes before a quote n backslashes, 2n+1 n and a quote.
// Each argument with the offset in line where it begins.
struct CommandArgument {
    std::string text;
    std::size_t at = 0;
};
std::vector<CommandArgument> SplitCommandLine(const std::string& line);

// The text that Setup.exe /? shows, one switch a line.
std::string CommandLineHelp();

// Shell links (.lnk), in the Shell Link binary format, written by our own
// writer: a header, the target's local path (LinkInfo), then the
// description, the path relative to the link, the start-in folder and the
// icon, all in UTF-16. No target ID list and no time stamps, so the same
// fields always give the same bytes.
#pragma once

#include <cstdint>
#include <string>

// Paths are full Windows paths in UTF-8 ("C:\mavo\mavo.exe").
struct ShellLinkFields {
    std::string target;
    std::string workDir;      // the start-in folder
    std::string icon;         // "" for the target's own icon
    std::string description;  // UTF-8; the label's tooltip
    // The target in the system's code page, for readers that take no
    // Unicode path (Wine's among them); "" where it has none: then every
    // letter beyond ASCII is "?" there.
    std::string targetInCodePage;
};

// The window the target opens with: SW_SHOWNORMAL.
constexpr std::uint32_t ShellLinkShowNormal = 1;
// The longest path a link may carry, in UTF-16 units (MAX_PATH less the NUL).
constexpr std::size_t ShellLinkMaxPath = 259;

// The link's bytes, linkPath being where it goes (for the relative path,
// left out when linkPath is not a full path); "" when a path of the fields
// is not a full path with a drive, a text is not well-formed UTF-8, or a
// path holds a control character or is longer than ShellLinkMaxPath.
std::string ShellLinkBytes(const ShellLinkFields& link, const std::string& linkPath);

// Writes the link at linkPath (UTF-8, through the wide-character calls),
// staged: under a temporary name beside it and moved into place once
// complete. False, with any earlier link of that name kept, when the
// fields cannot be linked or the file cannot be written there.
bool WriteShellLink(const std::string& linkPath, const ShellLinkFields& link);

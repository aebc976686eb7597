// The product's shortcuts: a shell link (shell_link.h) to the installed
// program on the desktop, when the user asks for one, and in the Start
// menu's Programs folder on every install, so that the system's search
// finds the product.
#pragma once

#include <string>
#include <vector>

// The link's fields for the product installed in DestDir (which still
// ends in "\"): its program, start-in folder, icon and title, from Product.
struct ShellLinkFields;
ShellLinkFields ProductLink();
// The link's file name, Product.shortcutName + ".lnk" ("MAVO.lnk").
std::string ProductLinkName();

// The desktop link, in the desktop folder the shell reports, else below
// USERPROFILE, else windir (+ "\desktop"). A link that cannot be made
// (also one whose product name is not a plain file name, or whose program
// or icon is not a path below the destination) shows the installer's box
// saying so and the run goes on.
void CreateDesktopShortcut();
// The Start-menu link, in the Programs folder the shell reports, which
// every Windows profile has. Nothing when the shell names none or the
// folder is not there (the installer makes no folder of the user's); a
// link that cannot be written is left out without a box, since the user
// was asked nothing.
void CreateStartMenuShortcut();

// The links this run has written, full paths in UTF-8, in the order
// written; for the install record.
const std::vector<std::string>& ShortcutsWritten();

// The box text when the shortcut could not be made.
extern const char* const ShortcutNotMadeText;

// Nothing written yet, for a new run.
void ResetShortcuts();

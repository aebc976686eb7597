// The desktop shortcut: a 967-byte Windows 95 program information file
// (.pif) made from one template held in the program, a few fields patched
// with the installation's values.
#pragma once

#include <cstdint>
#include <string>

constexpr int ShortcutSize = 967;

// Field offsets and widths (each width includes the closing NUL).
constexpr int PifTitleAt = 0x002, PifTitleWidth = 30;
constexpr int PifProgramAt = 0x024, PifProgramWidth = 63;
constexpr int PifCloseFlagAt = 0x063;
constexpr int PifWorkDirAt = 0x065, PifWorkDirWidth = 64;
constexpr int PifWinFlagsAt = 0x1AD;  // full-screen flags
constexpr int PifRunModeAt = 0x1AF;
constexpr int PifFullScreenAt = 0x2DE;
constexpr int PifIconAt = 0x273, PifIconWidth = 80;

// The template as the program holds it; every shortcut is made from a
// copy of it, so one written earlier leaves nothing in the next.
extern const std::uint8_t* const ShortcutTemplate;

// Writes pifPath from the template. A title longer than its field is cut
// (it is only a label); a program, start-up folder or icon file that does
// not fit its field, or a pifPath longer than 255 bytes, writes nothing,
// since a cut path would point somewhere else. A file that cannot be
// created also gives false, and an existing shortcut of that name is then
// kept. The file is written under
// a temporary name and moved into place once complete; a write error ends
// the program with a run-time I/O error and removes the temporary file.
bool WriteShortcut(const std::string& pifPath, const std::string& title, const std::string& program,
                   const std::string& workDir, const std::string& icon, bool closeOnExit,
                   std::uint8_t runMode, bool fullScreen);

// The installer's shortcut to DestDir + "mavo.exe" (DestDir still ends in
// "\"), on the desktop below USERPROFILE, else windir. A shortcut that
// cannot be made shows the installer's box saying so and the run goes on.
void CreateDesktopShortcut();

// The box text when the shortcut could not be made.
extern const char* const ShortcutNotMadeText;


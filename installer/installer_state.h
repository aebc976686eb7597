// State shared by the setup pages for the whole run.
#pragma once

#include <cstdint>
#include <string>

extern std::string DestDir;         // as typed: never cut (a cut path would name another folder)
extern bool CancelRequested;
extern std::uint16_t CancelButtonId;
// A run without a window or a question (/S); a box it would have shown
// that tells of a problem sets SilentProblem.
extern bool SilentRun;
extern bool SilentProblem;
// Whether the desktop shortcut is offered (/NOSHORTCUT: not).
extern bool OfferDesktopShortcut;
// The copy stopped because a file could not be placed (not by Cancel).
extern bool CopyFailed;

// Whole seconds of elapsed time; only differences mean anything.
std::int64_t NowSeconds();
// Milliseconds from the latest NowSeconds reading until that count
// reaches second (0 when it has); reads no clock.
std::uint32_t MsUntilSecond(std::int64_t second);

// The shared state as at program start; the elapsed time starts again
// from the next reading.
void ResetInstallerState();

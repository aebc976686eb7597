// State shared by the setup pages for the whole run.
#pragma once

#include <cstdint>
#include <string>

extern std::string DestDir;         // at most 255 bytes
extern bool CancelRequested;
extern std::uint16_t CancelButtonId;

// Whole seconds of elapsed time; only differences mean anything.
std::int64_t NowSeconds();

// The shared state as at program start; the elapsed time starts again
// from the next reading.
void ResetInstallerState();

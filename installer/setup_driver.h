#pragma once

#include <string>
#include <vector>

// The whole setup run, from start-up to the end, in a program whose state
// is as at its start (ResetForRun); returns the exit code.
int RunSetup();
// The pages' names, in the order of the run.
std::vector<std::string> SetupPageNames();

// A page that ends the run early (the graphics check's time-out, Cancel on
// the welcome or user details page) stops the graphics and calls this; the
// driver then runs no further page and RunSetup returns code.
void EndRun(int code);
bool RunEnded();

// The exit code of a run that ends with the installation incomplete (a
// damaged or missing file, or a damaged checksum list, on checked media).
constexpr int IncompleteExitCode = 1603;
// The code RunSetup returns when the run ends after its last page.
void SetRunExitCode(int code);

// No run ended, as at program start.
void ResetSetupDriver();

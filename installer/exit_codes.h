// The exit codes of Setup.exe and Uninstall.exe, one table for every mode,
// as deployment tools (winget, Intune, Configuration Manager) read them;
// docs/deployment.md.
#pragma once

constexpr int ExitDone = 0;               // installed (removed)
constexpr int ExitBadCommandLine = 87;    // an unknown switch or a bad value
constexpr int ExitNeedsAdministrator = 740;  // per-machine without the rights, silent
constexpr int ExitCancelled = 1602;       // any Cancel, a No that ends the run, the graphics check's time-out
constexpr int ExitFailed = 1603;          // a fatal box, a run-time error, incomplete media, something left
constexpr int ExitAnotherRunning = 1618;  // another Setup.exe or Uninstall.exe of the product runs
constexpr int ExitDowngrade = 1638;       // silent: an older version over a newer one, without /ALLOWDOWNGRADE
constexpr int ExitRestartNeeded = 3010;   // installed; a file in use is replaced at the next start

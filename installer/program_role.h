// Which program this is: Setup.exe installs; its copy Uninstall.exe in the
// uninstall folder removes; a copy in the temporary folder started with
// "/wipe-uninstaller" deletes Uninstall.exe once it has ended.
#pragma once

// Runs the role and returns the exit code.
int RunProgram();

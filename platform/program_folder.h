// The media are the files beside the program: whatever folder it was
// started from (a command prompt elsewhere, a shortcut's start-in
// folder), it reads them from its own.
#pragma once

// Makes the folder of the running program the current folder. Nothing
// happens where the system cannot say which that is, and on Linux, where
// the runners are started in the media folder (mavo-sim --cwd).
void EnterProgramFolder();

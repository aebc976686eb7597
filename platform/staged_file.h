// An output staged beside its target: written under a temporary name in
// the target's folder and moved over the target in one step once it is
// complete. A failure, a cancel or a run-time I/O error part way through
// removes the temporary, so nothing cut off ever appears under the real
// name and an earlier file of that name stays as it was.
#pragma once

#include "platform/files.h"

#include <string>

struct StagedFile {
    FileHandle file;     // written through the strict or handled operations; errors name the target
    std::string target;
    std::string temp;    // "" when nothing is pending
    // Why the last PlaceStaged failed, kept past the removal of the
    // temporary (which may fail and set the file errors again).
    int failCode = 0;
    std::string failText;
};

// Creates the temporary in folder ("" or ending in "\", "/" or ":", as
// TryCreateTemporary takes it). False, with nothing created, when the
// folder takes no new file; FileErrorText and FileErrorCode say why. From
// here until PlaceStaged or DropStaged, a run-time I/O error removes the
// temporary before the program ends. One staged file at a time; s must
// live until then.
bool BeginStagedIn(StagedFile& s, const std::string& folder, const std::string& target);
// The same in the target's own folder (FolderPart).
bool BeginStaged(StagedFile& s, const std::string& target);
// Closes the temporary through the strict CloseFile: a write error that
// shows only now ends the program, and the temporary goes with it.
void CloseStaged(StagedFile& s);
// Moves the closed temporary over the target. False when that fails: the
// temporary is removed, the target kept, failCode and failText say why.
bool PlaceStaged(StagedFile& s);
// PlaceStaged that keeps the temporary when the move fails (failCode and
// failText say why), so that it can be tried again (a target another
// program holds) or given up with DropStaged.
bool TryPlaceStaged(StagedFile& s);
// TryPlaceStaged where nothing may be under the target's name: false,
// the temporary kept, when anything is there (taken set) or the move
// failed otherwise. A new file's one step: what stands at the target is
// looked at only when something does.
bool TryPlaceStagedFree(StagedFile& s, bool& taken);
// The temporary stays where it is and is no longer this run's to remove:
// the system moves it over the target at its next start.
void KeepStagedTemporary(StagedFile& s);
// CloseStaged, then PlaceStaged.
bool CommitStaged(StagedFile& s);
// Gives up on the output: closes without checks, removes the temporary and
// leaves the target untouched. Nothing happens when nothing is pending.
void DropStaged(StagedFile& s);

// Run first when a run-time error removes the pending temporary: a
// second thread that writes it stops there. Null: nothing.
extern void (*StagedCleanupFirst)();

// Nothing pending, for a new run (a temporary of an earlier run is not
// this run's to remove).
void ResetStagedFiles();

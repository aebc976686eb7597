#include "platform/staged_file.h"

void (*StagedCleanupFirst)() = nullptr;

namespace {

// The one staged file whose temporary a run-time error must remove.
StagedFile* Pending = nullptr;

void RemovePending() {
    if (StagedCleanupFirst != nullptr) StagedCleanupFirst();
    if (Pending != nullptr) DropStaged(*Pending);
}

void EndPending(StagedFile& s) {
    s.temp.clear();
    if (Pending == &s) Pending = nullptr;
    // Clears the hook only while it is still this file's own, so a cleanup set by other code
    // survives.
    if (Pending == nullptr && RunTimeErrorCleanup == RemovePending) RunTimeErrorCleanup = nullptr;
}

}  // namespace

bool BeginStagedIn(StagedFile& s, const std::string& folder, const std::string& target) {
    s.target = target;
    s.temp.clear();
    s.failCode = 0;
    s.failText.clear();
    std::string temp;
    // On failure s.temp stays empty, so a later DropStaged removes no file.
    if (!TryCreateTemporary(s.file, folder, temp)) return false;
    s.temp = temp;
    s.file.name = target;
    Pending = &s;
    RunTimeErrorCleanup = RemovePending;
    return true;
}

bool BeginStaged(StagedFile& s, const std::string& target) { return BeginStagedIn(s, FolderPart(target), target); }

void CloseStaged(StagedFile& s) { CloseFile(s.file); }

bool TryPlaceStaged(StagedFile& s) {
    DiscardFile(s.file);
    if (TryReplaceFile(s.temp, s.target)) {
        EndPending(s);
        return true;
    }
    s.failCode = FileErrorCode();
    s.failText = FileErrorText();
    return false;
}

bool TryPlaceStagedFree(StagedFile& s, bool& taken) {
    DiscardFile(s.file);
    if (TryMoveToFreeName(s.temp, s.target, taken)) {
        EndPending(s);
        return true;
    }
    s.failCode = FileErrorCode();
    s.failText = FileErrorText();
    return false;
}

bool PlaceStaged(StagedFile& s) {
    if (TryPlaceStaged(s)) return true;
    TryRemoveFile(s.temp);
    EndPending(s);
    return false;
}

void KeepStagedTemporary(StagedFile& s) { EndPending(s); }

bool CommitStaged(StagedFile& s) {
    CloseStaged(s);
    return PlaceStaged(s);
}

void DropStaged(StagedFile& s) {
    DiscardFile(s.file);
    if (!s.temp.empty()) TryRemoveFile(s.temp);
    EndPending(s);
}

void ResetStagedFiles() {
    StagedCleanupFirst = nullptr;
    if (RunTimeErrorCleanup == RemovePending) RunTimeErrorCleanup = nullptr;
    Pending = nullptr;
}

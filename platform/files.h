// The program's file operations. Strict ones end the program at once with
// a run-time I/O error when they fail: one line on standard error naming
// the operation and the file, and the error's number as the exit code; no
// box, nothing cleaned up. Handled ones return false and the caller shows
// its box. Files that are read are always opened for reading only.
//
// Names are Windows paths. On Windows they go to the system unchanged; on
// Linux a drive letter goes to the folder the device gives for it, a
// rooted name to the root of the current drive (when that drive has a
// folder), backslashes become slashes, and a name that does not exist as
// written is looked up again without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Run-time I/O error numbers, also the exit codes.
enum IoErrorCode : int {
    IoFileNotFound = 2,
    IoPathNotFound = 3,
    IoTooManyOpenFiles = 4,
    IoAccessDenied = 5,
    IoReadError = 100,   // includes reading past the end of a file
    IoWriteError = 101,  // includes a full disk
    IoFileNotOpen = 103,
    // Not a run-time error of its own: a handled operation failed because
    // another program holds the file open without sharing (Windows'
    // ERROR_SHARING_VIOLATION, 32); FileErrorCode says so.
    IoFileInUse = 32,
};

struct FileHandle {
    std::FILE* fp = nullptr;
    std::string name;  // as the program gave it, for the error report
    // Bytes it may still give before reading fails, when a test has set
    // that fault (file_faults.h); negative: no such limit.
    std::int64_t readable = -1;
    // A member of the media inside the program (media_archive.h): a
    // window of the program's file, windowSize bytes from windowAt, of
    // which windowLeft are still to read. windowSize -1: a whole file.
    std::int64_t windowAt = 0;
    std::int64_t windowSize = -1;
    std::int64_t windowLeft = 0;
};

// The mode in which existing files are opened for reading: read-only, so
// that media on a read-only stick or share open. Set at start-up; tools
// rely on the same default.
extern bool OpenReadOnly;
void SetReadOnlyOpening();
// Whether only regular files open for reading (the default, and always
// in the installer): a FIFO, a device or a socket is refused at once, never
// waited on. A tool that reads a pipe or a device by design clears it.
extern bool RegularFilesOnly;

// Whether the names given to the file layer are UTF-8, any letter of any
// language; on Windows they then go through the wide-character calls.
// False (at reset): bytes of the system's code page, as older media have
// them. On Linux names are bytes either way.
extern bool FileNamesUtf8;

// Called once, just before a run-time I/O error ends the program, by
// whoever has a half-written temporary file to remove; null when nobody.
using RunTimeCleanupProc = void (*)();
extern RunTimeCleanupProc RunTimeErrorCleanup;

[[noreturn]] void RunTimeIOError(int code, const std::string& operation, const std::string& name);
// What a run-time I/O error ends the program with: 0 (at reset) for the
// error's own number; a program with one exit code for every failure sets
// it. The report line still names the number.
extern int RunTimeErrorExitCode;
// Called with the report line (without its line end) just before the
// program ends, for a log; null when nobody listens.
using RunTimeReportProc = void (*)(const std::string& line);
extern RunTimeReportProc RunTimeErrorReport;

// Strict operations.
void OpenForRead(FileHandle& f, const std::string& name);
void ReadBlock(FileHandle& f, void* data, std::size_t size);      // all of it, or error 100
std::size_t ReadUpTo(FileHandle& f, void* data, std::size_t size);  // fewer only at the end
void WriteBlock(FileHandle& f, const void* data, std::size_t size);
// WriteBlock that fails instead of ending the program, and touches no
// state but the file's: for a second thread. False with errno saying why;
// the caller then ends the program as WriteBlock would.
bool TryWriteBlock(FileHandle& f, const void* data, std::size_t size);
void CloseFile(FileHandle& f);
std::int64_t FileLength(FileHandle& f);
// Moves the next read to offset bytes from the start.
void SeekTo(FileHandle& f, std::int64_t offset);
// One line of at most 255 bytes (longer ones are cut); CR LF or LF ends it.
// False at the end of the file.
bool ReadTextLine(FileHandle& f, std::string& line);
void WriteTextLine(FileHandle& f, const std::string& line);  // ends it with CR LF

// Handled operations. After a failure, FileErrorText says why.
bool TryOpenForRead(FileHandle& f, const std::string& name);
// Fewer bytes than asked only at the end; false on a read error.
bool TryReadUpTo(FileHandle& f, void* data, std::size_t size, std::size_t& got);
// Creates a new, empty file in folder ("" for the current folder, else
// ending in "\", "/" or ":") under a short name that no entry of the
// folder has, compared without regard to case as Windows compares names;
// never opens an existing file or writes through a link. tempName gets
// the name (folder included). False when the folder takes no new file.
bool TryCreateTemporary(FileHandle& f, const std::string& folder, std::string& tempName);
// Whether a name without its folder has the form TryCreateTemporary gives
// its files: "~mv", five digits, ".tmp", letters without regard to case.
inline bool IsTemporaryName(const std::string& leaf) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char* const form = "~mv#####.tmp";  // # stands for a digit
    if (leaf.size() != 12) return false;
    for (std::size_t i = 0; i < leaf.size(); ++i) {
        if (form[i] == '#' ? leaf[i] < '0' || leaf[i] > '9' : fold(leaf[i]) != form[i]) return false;
    }
    return true;
}
bool TryCreateFolder(const std::string& name);
// Opens name for writing at its end, creating it when missing (a log).
// Each WriteBlock then reaches the system at once (no buffer of the
// program's own), so a killed program leaves what it had written.
bool TryOpenForAppend(FileHandle& f, const std::string& name);
bool FileExists(const std::string& name);
bool FolderExists(const std::string& name);
// Moves a finished file over its target in one step, replacing it.
bool TryReplaceFile(const std::string& from, const std::string& to);
// Moves a finished file to a name where nothing is, in one step; never
// replaces an entry there. False with taken set when the name holds
// anything (a file, a folder, a link); false with taken clear when the
// move failed otherwise (FileErrorText says why) or the system cannot
// move without replacing: then only TryReplaceFile tells.
bool TryMoveToFreeName(const std::string& from, const std::string& to, bool& taken);
bool TryRemoveFile(const std::string& name);
// Closes without the strict check, for giving up on a file.
void DiscardFile(FileHandle& f);

// Why the last handled operation failed, in the system's own words
// ("Permission denied").
std::string FileErrorText();
// The run-time error number that failure would end the program with.
int FileErrorCode();

// The name as the host system takes it.
std::string HostPath(const std::string& name);
// The folder part of a name with its last separator ("C:\mavo\" of
// "C:\mavo\main.exe", "C:" of "C:main.exe"); "" for a plain name.
std::string FolderPart(const std::string& name);
// Names compared as Windows compares them: ASCII letters without regard
// to case, every other byte as it is.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
// The name as SameNameIgnoringCase sees it (ASCII letters in lower case),
// the key of an index of names compared that way.
std::string FoldedName(const std::string& name);

// A name in the file layer's bytes (the system's code page, or UTF-8 when
// FileNamesUtf8 is set) as UTF-8, for what shows the name to the shell.
// The Linux stand-in's code page is Windows-1252.
std::string FileNameUtf8(const std::string& name);
// The other way: a UTF-8 name in the system's code page, for readers that
// take no Unicode. False when a letter of it has no byte there.
bool FileNameInCodePage(const std::string& utf8, std::string& bytes);

// The file layer as at program start: no error noted, no cleanup hook,
// no test faults, names in the system's code page.
void ResetFiles();

// The install record: what an install put on the machine, so that the
// uninstaller removes exactly that. Text, CR LF after every line, kept
// with Uninstall.exe in <local app data>\<product>\install.rec; the format
// is in docs/uninstall.md. The reader takes exactly what the writer writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern const char* const InstallRecordName;  // "install.rec"
extern const char* const InstallJournalName;  // "install.jnl": files placed since the record was last written whole
extern const char* const UninstallKeyPrefix;  // "Software\...\Uninstall\"

struct RecordedFile {
    std::string path;  // full path; for own files the name alone
    std::int64_t size = 0;
    std::uint32_t crc = 0;
};

struct InstallRecord {
    std::string product;                // Product.id, the product's key
    std::string publisher;              // Product.publisher; "" in older records
    bool utf8Names = false;             // folders and files are UTF-8, else the system code page
    std::string version;                // the product's version as installed; "" in older records
    std::vector<std::string> folders;   // destination folders, no "\" at the end
    std::vector<std::string> made;      // folders the installs made (a destination's parents too), to go when empty
    std::vector<RecordedFile> files;    // each below one of the folders
    std::vector<RecordedFile> links;    // the shortcuts (.lnk); UTF-8, as the shell names them
    std::vector<RecordedFile> own;      // files beside the record that the uninstaller draws with (UTF-8)
    std::string entry;                  // the uninstall key below HKCU, "" before it is made
};

std::string FormatInstallRecord(const InstallRecord& record);
// False, with why in one line, for anything the writer would not have
// written, or a record of another product than product.
bool ParseInstallRecord(const std::string& text, const std::string& product, InstallRecord& record,
                        std::string& why);

// Whether path names a file below folder ("C:\mavo" holds "C:\mavo\a\b.dat"),
// each part a plain name, compared as Windows compares names.
bool IsBelowFolder(const std::string& path, const std::string& folder);
// One name Windows keeps as written, without a folder: not empty, no "."
// or "..", no character Windows refuses, no trailing dot or space, no
// device name.
bool IsPlainName(const std::string& name);
// A full path: a drive letter, ":", then "\" and plain names; or the
// drive alone ("C:").
bool IsPlainFullPath(const std::string& path);

// The journal's line of a file just placed: "j <crc of the rest> file
// <crc> <size> <path>" and CR LF, so that a line cut by a killed write, or
// changed, is known.
std::string JournalLine(const RecordedFile& file);
// Adds the journal's whole, unchanged lines to the record's files (a file
// placed again replaces its line), as the installer folds them; a line
// that does not check, or names a file outside the record's folders, and
// all after it, are left out. The number of lines taken.
int FoldJournal(const std::string& text, InstallRecord& record);

// Adds or replaces (by path, without regard to case) a recorded file.
void NoteRecordedFile(std::vector<RecordedFile>& list, const RecordedFile& file);

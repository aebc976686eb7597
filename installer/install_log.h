// The install record as the installer keeps it: begun with the first file
// an install places (userinfo.inp), written again, staged, after every
// file, shortcut and the entry, so an install cut short at any point can
// still be removed. Uninstall.exe, the files it draws with and the record
// live in the uninstall folder, outside the destination folder.
#pragma once

#include "installer/install_record.h"

#include <cstdint>
#include <string>

// The files of the installer's set that the uninstaller draws with; they
// are copied beside it, and so is the product's welcome picture.
extern const char* const UninstallerPictures[];
extern const int UninstallerPictureCount;

// <local app data>\<product name>, no "\" at the end; "" where the system
// gives no local application data folder.
std::string UninstallFolder();
// The uninstall key of the product below HKCU.
std::string UninstallKey();

// A file the installer has placed below DestDir: noted with its size and
// CRC-32 as it now is on disk. The first call of a run begins the record.
void RecordInstalledFile(const std::string& path);
// The same for a file whose size and CRC-32 were taken as it was written
// (the packed files' own): nothing is read back.
void RecordPlacedFile(const std::string& path, std::int64_t size, std::uint32_t crc);
// A file that the system puts in place at its next start (it was in
// use): recorded with the size and CRC-32 of measured, the new file.
void RecordInstalledFileFrom(const std::string& path, const std::string& measured);
// A folder the installer has made (the destination, or a parent of it):
// the uninstaller removes it when it is left empty.
void NoteFolderMade(const std::string& path);
// Whether this run has placed the file (compared as Windows compares names).
bool PlacedThisRun(const std::string& path);
// The record this run keeps, the earlier install's lines included until
// the run settles them; null when no record is kept.
InstallRecord* KeptRecord();
// The kept record's line of a file, found by its path without regard to
// case; null when it has none (or no record is kept).
const RecordedFile* KeptRecordedFile(const std::string& path);
// Writes the kept record again and brings the entry's size up to date.
void SaveKeptRecord();
// A shortcut the installer has written.
void RecordShortcut(const std::string& path);
// The copy page has ended: the entry's size is brought up to date.
void FinishInstallRecord();

// Whether the file system beside folder keeps the rights a program sets
// (NTFS does; FAT and Wine's folders do not): a folder made beside it,
// protected and read back. Only where they are kept can a record's rights
// say who wrote it.
bool RightsKeptBeside(const std::string& folder);
// Why a per-machine record, its folder or Uninstall.exe could have been
// written by someone other than an administrator; "" when none could.
std::string MachineRecordProblem();

// Size and CRC-32 of a file as it is; false when it does not open.
bool MeasureFile(const std::string& path, std::int64_t& size, std::uint32_t& crc);
// The record file as it is on disk: true with it read, false with why.
bool ReadInstallRecordFile(const std::string& path, InstallRecord& record, std::string& why);

// No record begun, for a new run.
void ResetInstallLog();

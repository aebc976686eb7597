// A new version over an earlier install of the product (the same key, the
// same scope): found before the pages, its folder the default, a
// downgrade asked about, the user's changes kept as copies, the files the
// new version no longer has removed while unchanged; docs/deployment.md,
// "Upgrades".
#pragma once

#include "installer/install_record.h"

#include <string>

struct EarlierInstall {
    bool found = false;
    InstallRecord record;
    std::string folder;   // UTF-8: the entry's InstallLocation, else the record's last folder
    std::string version;  // four numbers; "" when neither the record nor the entry says
    std::string publisher;  // the record's, else the entry's; "" when neither says
    // The record there is another product's (another publisher's, or of a
    // key that differs in case): why, "" when it is this product's or none.
    std::string foreign;
};

// Reads the record and the entry of this run's scope.
void FindEarlierInstall();
const EarlierInstall& Earlier();

// A version as the version resource has it: four numbers ("2.1" is
// "2.1.0.0"); "" for a text that is no version.
std::string FourPartVersion(const std::string& version);
// -1, 0 or 1 as a is older than, the same as or newer than b, number by
// number; a version that does not read counts as the same.
int CompareVersions(const std::string& a, const std::string& b);
// Whether the earlier install is of a newer version than this one.
bool IsDowngrade();

// The name a file's copy gets when the user changed it and a new version
// installs it again: "bài 3 (bản cũ của bạn).txt", on media whose names are
// in the system's code page "bai 3 (ban cu cua ban).txt" style
// ("(ban cu cua ban)"), numbered from 2 where that name is taken.
std::string UsersCopyName(const std::string& path, int n);

// Before the pages' folder is made: where it is not the earlier
// install's, the earlier copy goes first, as the uninstaller removes it
// (what the user changed or added stays), so the product is never on the
// machine twice.
void RemoveEarlierCopyElsewhere(const std::string& dest);
// Just before target is replaced: a file of the earlier install whose
// bytes the user changed is kept as a copy beside it, which the record
// does not claim. False when the copy cannot be made: target must then
// stay as it is.
bool KeepUsersBytes(const std::string& target);
// After a copy that ended whole: each earlier file the new version did not
// install goes while unchanged (one the user changed stays, the user's),
// folders left empty go, and the record describes exactly what is
// installed.
void SettleUpgrade();

// For the end box and the log.
int UsersCopiesKept();
// The end box's line of an upgrade ("" for a first install), the font's bytes.
std::string UpgradeEndLines();

void ResetUpgrade();

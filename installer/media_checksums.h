// The copy page's use of the checksum list setup.crc: media that carry it
// have every file checked as it is unpacked.
#pragma once

#include <string>

// Reads setup.crc of the current folder. True when the media have no list
// or a list of exactly the files of the install list; false, after the
// box that says the media are damaged, otherwise.
bool LoadMediaChecksums();
// Whether the media carry a list that was read: each file is checked.
bool MediaChecked();
// Before UnpackFile of an entry: what it must unpack to (nothing for
// media without a list).
void ExpectChecksumOf(const std::string& entry);
// No list loaded, for a new run.
void ResetMediaChecksums();

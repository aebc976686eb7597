// The media's checksum list as the installer takes it: read, and matched
// against the install list. No box: the copy page and mavo-media verify
// both use it and say what it found each in their own way.
#pragma once

#include "codec/checksum_list.h"

#include <string>

// Reads setup.crc of the current folder. Absent when there is none; read
// when it reads and names exactly the files of setup.inf; damaged, with
// why, otherwise.
ChecksumListState ReadMediaChecksums(ChecksumList& sums, std::string& why);

// The payload half of mavo-media verify: setup.inf, setup.crc and every
// packed file, read by the installer's own code (its install list reader,
// its checksum list and the match of the two, UnpackFile with the checks
// the list sets) as a run of Setup.exe into its default folder reads
// them. Nothing is bad unless that run would leave a listed file out or
// wrong; what the publisher may want to know besides is a note.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mm {

struct CheckLine {
    std::string kind;  // "ok", "note" or "BAD"
    std::string name;
    std::string text;
};

struct MediaVerdict {
    std::vector<CheckLine> lines;
    int bad = 0;
    std::size_t packedFiles = 0;  // entries of setup.inf checked
};

// media: the folder, relative or absolute. jobs 0: every file in this
// process, one after another (the packed files' hooks are at their
// defaults afterwards, the current folder as before); otherwise in up to
// jobs worker processes, each taking the next file until none is left
// (the codec has one state a process). Each file is decoded as the
// installer's UnpackFile judges it, into its digests in memory: nothing
// is written.
MediaVerdict CheckMediaPayload(const std::string& media, int jobs);

}  // namespace mm

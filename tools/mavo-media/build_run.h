// A build of the media (mavo-media's default command): the payload's
// files, and the run's state that its parts pass one another in calls.
//
// main.cpp checks everything before the first write; the media folder's
// transaction (media_transaction.cpp) makes the new media beside MEDIA and
// exchanges them with it; the packing run (pack_run.cpp) packs the payload
// into them; the single file (single_file_build.cpp) is made from them;
// seal_and_sign.cpp seals and signs their Setup.exe.
#pragma once

#include "installer/product.h"
#include "tools/mavo-media/product_file.h"

#include <ctime>
#include <cstdint>
#include <string>
#include <vector>

namespace mm {

struct Payload {
    std::string name;    // the name it installs as, "\\" between folders
    std::string packed;  // its packed name in the media, in the same folders
    std::int64_t size = 0;
    timespec modified{};  // as found before packing; a change after that fails the run
    std::int64_t packedSize = 0;
    std::uint32_t crc = 0;
    std::string path;    // below the payload folder, "/" between folders
    std::string sha256;
};

// A run's new media are ".NAME" this PID beside MEDIA (its single file the
// same beside OUT.exe); earlier runs made them inside MEDIA under this
// prefix alone.
inline constexpr const char* StagePrefix = ".mavo-media-new.";

struct BuildRun {
    // The product the media install: the build's own, or the product file's.
    ProductInfo shipped;
    // With a product file, the pictures it shows and where they come from;
    // the media carry these and the installer's fixed files, nothing else of
    // the assets folder. Empty without one: the whole folder, as always.
    std::vector<PictureSource> shippedPictures;
    // The installer's own files that the media carry, each with where it is
    // copied from: the folder media and the single file take this one list.
    std::vector<PictureSource> ownFiles;
    bool noStore = false;             // --no-store
    bool progressOnTerminal = false;  // standard error is a terminal

    // The media folder.
    std::string media;        // --out, made absolute
    std::string mediaArg;     // --out as given, for the messages
    bool madeMedia = false;   // this run made the folder
    std::string stage;        // the new media, beside media; after the exchange, the earlier ones
    std::string parent;       // the folder that holds media
    std::string base;         // media's own name in it
    int guardPipe = -1;
    int lockFd = -1;          // holds the lock on media
    bool keepFolder = true;   // --out given: the folder media are the result

    // The single file.
    std::string singleOut;    // --single-file, made absolute
    std::string singleTemp;   // the single file being made, beside singleOut
};

}  // namespace mm

// mavo-media as the maker of a product runs it: the media it writes, the
// payloads it refuses before writing anything, and the same bytes whatever
// the number of packing processes.
#include "tests/support/install_media.h"
#include "tests/support/tool_run.h"
#include "codec/checksum_list.h"
#include "codec/packed_file.h"
#include "tests/support/sim_world.h"
#include "tests/support/our_program.h"
#include "codec/media_seal.h"
#include "platform/pe_resources.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string Assets = std::string(MAVO_SOURCE_DIR) + "/assets/media";


ToolRun Media(const std::string& args) { return RunCommand(std::string(MAVO_MEDIA_EXE) + " " + args + " 2>&1"); }

std::vector<std::string> Names(const std::string& dir) { return FolderNames(dir); }

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string Content(unsigned seed, std::size_t size) { return media::NoisyWords(seed, size, 7); }

std::map<std::string, std::string> Payload(const std::string& dir) {
    std::map<std::string, std::string> files = {
        {"mavo.exe", Content(1, 70000)},
        {"lesson01.dat", Content(2, 200000)},
        {"Readme.txt", "MAVO\r\n"},
        {"empty.dat", ""},
    };
    for (const auto& [name, bytes] : files) WriteWholeFile(dir + "/" + name, bytes);
    return files;
}

TEST(MavoMedia, WritesTheListThePackedFilesAndTheInstallersOwnFiles) {
    std::string dir = FreshFolder("media-whole");
    ::mkdir((dir + "/payload").c_str(), 0777);
    auto files = Payload(dir + "/payload");
    WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
    ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media --setup " + dir + "/Setup.exe");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("[4/4] 100%"), std::string::npos) << r.output;

    // Two header lines, one packed file a line in name order, [end].
    EXPECT_EQ(ReadWholeFile(dir + "/media/setup.inf"),
              "MAVO install list\r\none packed payload file a line, up to [end]\r\n"
              "Readme.txZ\r\nempty.daZ\r\nlesson01.daZ\r\nmavo.exZ\r\n[end]\r\n");
    // Setup.exe as given, sealed with the list it ships with.
    PeImage shipped;
    std::string notRead;
    ASSERT_TRUE(ReadPeImage(ReadWholeFile(dir + "/media/Setup.exe"), shipped, notRead)) << notRead;
    const PeResource* seal = FindPeResource(shipped, PeTypeRcData, SealResource);
    ASSERT_NE(seal, nullptr);
    EXPECT_EQ(seal->data, FormatSeal(ReadWholeFile(dir + "/media/setup.crc")));
    EXPECT_NE(FindPeResource(shipped, PeTypeRcData, ProductBlockResource), nullptr);
    for (const std::string& own : Names(Assets))
        EXPECT_EQ(ReadWholeFile(dir + "/media/" + own), ReadWholeFile(Assets + "/" + own)) << own;
    EXPECT_FALSE(Exists(dir + "/media/.mavo-media-work"));
    // The checksum list, version 2: each packed file's installed name, size
    // and the SHA-256 of its bytes as coreutils' sha256sum takes it.
    ChecksumList sums;
    std::string why;
    ASSERT_TRUE(ParseChecksumList(ReadWholeFile(dir + "/media/setup.crc"), sums, why)) << why;
    EXPECT_EQ(ReadWholeFile(dir + "/media/setup.crc").rfind("MAVO checksums 2\r\n", 0), 0u);
    ASSERT_EQ(sums.entries.size(), files.size());
    for (const ChecksumEntry& e : sums.entries) {
        ASSERT_EQ(files.count(e.stored), 1u) << e.stored;
        const std::string& bytes = files[e.stored];
        EXPECT_EQ(e.name, PackedName(e.stored, ""));
        EXPECT_EQ(e.size, static_cast<std::int32_t>(bytes.size()));
        ToolRun sum = RunCommand("sha256sum '" + dir + "/payload/" + e.stored + "'");
        EXPECT_EQ(e.sha256, sum.output.substr(0, 64)) << e.stored;
    }

    // The installer's own reader installs each under its own name.
    ::mkdir((dir + "/installed").c_str(), 0777);
    ASSERT_EQ(::chdir((dir + "/media").c_str()), 0);
    for (const char* packed : {"Readme.txZ", "empty.daZ", "lesson01.daZ", "mavo.exZ"}) {
        UnpackFile(packed, dir + "/installed");
        EXPECT_FALSE(PackedFileStopped) << packed;
    }
    ASSERT_EQ(::chdir(MAVO_BINARY_DIR), 0);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(ReadWholeFile(dir + "/installed/" + name), bytes) << name;
    EXPECT_EQ(Names(dir + "/installed").size(), files.size());
}

TEST(MavoMedia, SameBytesWhateverTheNumberOfProcesses) {
    std::string dir = FreshFolder("media-jobs");
    ::mkdir((dir + "/payload").c_str(), 0777);
    for (int i = 0; i < 9; ++i)
        WriteWholeFile(dir + "/payload/part" + std::to_string(i) + ".dat", Content(10 + i, 30000 + 7000 * i));
    ASSERT_EQ(Media("--jobs 1 --payload " + dir + "/payload --out " + dir + "/one").code, 0);
    ASSERT_EQ(Media("--jobs 4 --payload " + dir + "/payload --out " + dir + "/four").code, 0);
    ASSERT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/all").code, 0);
    std::vector<std::string> names = Names(dir + "/one");
    ASSERT_EQ(names, Names(dir + "/four"));
    ASSERT_EQ(names, Names(dir + "/all"));
    for (const std::string& n : names) {
        std::string one = ReadWholeFile(dir + "/one/" + n);
        EXPECT_EQ(one, ReadWholeFile(dir + "/four/" + n)) << n;
        EXPECT_EQ(one, ReadWholeFile(dir + "/all/" + n)) << n;
    }
}

// The whole tree below a folder: each file's path and bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const std::string& n : Names(dir)) out[n] = ReadWholeFile(dir + "/" + n);
    return out;
}

TEST(MavoMedia, ARunThatFailsLeavesTheEarlierMediaAsTheyWere) {
    std::string dir = FreshFolder("media-fails");
    ::mkdir((dir + "/payload").c_str(), 0777);
    WriteWholeFile(dir + "/payload/a.dat", "a");
    ASSERT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/media").code, 0);
    auto before = Snapshot(dir + "/media");
    ASSERT_EQ(before.count("setup.inf"), 1u);
    // A packed file larger than the file size limit (2 MiB or 4 MiB, as the
    // shell's ulimit counts blocks of 512 or 1024 bytes): its packing fails,
    // while the copy of Setup.exe (about 1.2 MB) still fits.
    std::mt19937 noise(7);
    std::string random(6 << 20, '\0');
    for (char& c : random) c = static_cast<char>(noise());
    WriteWholeFile(dir + "/payload/b.dat", random);
    ToolRun r = RunCommand("ulimit -f 4096; " + std::string(MAVO_MEDIA_EXE) + " --payload " + dir + "/payload --out " +
                           dir + "/media 2>&1");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("packing \"b.dat\" failed"), std::string::npos) << r.output;
    EXPECT_TRUE(Snapshot(dir + "/media") == before);
}

TEST(MavoMedia, AnEmptyPayloadIsRefused) {
    std::string dir = FreshFolder("media-empty");
    ::mkdir((dir + "/payload").c_str(), 0777);
    ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("payload folder holds no files"), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(dir + "/media"));
}

// Each case: the payload files besides a good one, and what the refusal
// names. Nothing may be written: not even the media folder.
struct Refusal {
    const char* what;
    std::vector<std::string> files;
    const char* message;
};

TEST(MavoMedia, RefusesWhatTheInstallerCouldNotInstallBeforeWritingAnything) {
    const Refusal cases[] = {
        {"no extension", {"README"}, "\"README\": no extension"},
        {"dot at the end", {"notes."}, "\"notes.\": not a plain Windows file name"},
        {"extension ending in Z", {"old.daZ"}, "\"old.daZ\": its extension ends in Z"},
        {"same packed name", {"x.dat", "x.dab"}, "\"x.dat\" and \"x.dab\" would both be packed as \"x.daZ\""},
        {"packed names differing in case", {"Lesson.dat", "lesson.DAT"},
         "\"lesson.DAT\" and \"Lesson.dat\" would both be packed as \"lesson.DAZ\""},
        {"name Windows refuses", {"what?.txt"}, "\"what?.txt\": not a plain Windows file name"},
        {"device name", {"con.txt"}, "\"con.txt\": not a plain Windows file name"},
        {"control byte", {"tab\there.txt"}, "\"tab\\x09here.txt\": not a plain Windows file name"},
        // Trees: links are not followed, nor special files packed, and
        // every part of a path is checked.
        {"a link", {"->alias.dat"}, "\"alias.dat\": a link"},
        {"a link up out of a folder", {"sub/", "->sub/up"}, "\"sub\\up\": a link"},
        {"a special file", {"|pipe.dat"}, "\"pipe.dat\": not a plain file"},
        {"a device name as a folder", {"con/", "con/x.txt"}, "\"con\": not a plain Windows folder name"},
        {"a folder ending in a dot", {"a./", "a./x.txt"}, "\"a.\": not a plain Windows folder name"},
        {"a name Windows refuses below a folder", {"sub/", "sub/what?.txt"},
         "\"sub\\what?.txt\": not a plain Windows file name"},
        {"a name that is not UTF-8", {"Vi\xA1t.txt"}, "\"Vi\\xA1t.txt\": not a plain Windows file name (not UTF-8"},
        {"a folder and a file of one name in another case", {"notes.txt/", "notes.txt/a.dat", "Notes.txt"},
         "\"Notes.txt\" and \"notes.txt\\\" would both install as \"Notes.txt\""},
        {"Vietnamese names differing in case", {"Ước.txt", "ước.txt"},
         "\"ước.txt\" and \"Ước.txt\" would both be packed as \"ước.txZ\""},
        {"a folder of the installer's own", {"vn.bin/", "vn.bin/a.dat"}, "\"vn.bin\" (a folder): the installer itself"},
        {"a path over 255 bytes", {std::string(200, 'd') + "/", std::string(200, 'd') + "/" + std::string(60, 'n') + ".txt"},
         "the name is longer than the 255 bytes"},
        {"a path over 255 bytes with the default folder", {std::string(200, 'd') + "/", std::string(200, 'd') + "/" + std::string(43, 'n') + ".txt"},
         "248 bytes, over 255 with the default folder C:\\mavo (7 bytes)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = FreshFolder("media-refuse");
        ::mkdir((dir + "/payload").c_str(), 0777);
        WriteWholeFile(dir + "/payload/good.dat", "good");
        for (const std::string& f : c.files) {
            if (f.rfind("->", 0) == 0) ASSERT_EQ(::symlink("..", (dir + "/payload/" + f.substr(2)).c_str()), 0);
            else if (f[0] == '|') ASSERT_EQ(::mkfifo((dir + "/payload/" + f.substr(1)).c_str(), 0666), 0);
            else if (f.back() == '/') ::mkdir((dir + "/payload/" + f).c_str(), 0777);
            else WriteWholeFile(dir + "/payload/" + f, "x");
        }
        ToolRun r = Media("--payload '" + dir + "/payload' --out " + dir + "/media");
        EXPECT_EQ(r.code, 1) << r.output;
        if (c.message != nullptr) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        EXPECT_NE(r.output.find("refused: nothing was written"), std::string::npos) << r.output;
        EXPECT_FALSE(Exists(dir + "/media"));
    }
}

TEST(MavoMedia, ArgumentsAndMissingInputs) {
    std::string dir = FreshFolder("media-args");
    ::mkdir((dir + "/payload").c_str(), 0777);
    WriteWholeFile(dir + "/payload/a.dat", "a");
    EXPECT_EQ(Media("--payload " + dir + "/payload").code, 2);
    EXPECT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/m --jobs 0").code, 2);
    EXPECT_EQ(Media("--payload " + dir + "/payload --out " + dir + "/m --bogus").code, 2);

    ToolRun r = Media("--payload " + dir + "/nothing --out " + dir + "/m");
    EXPECT_EQ(r.code, 1);
    r = Media("--payload " + dir + "/payload --out " + dir + "/m --setup " + dir + "/Setup.exe");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("Setup.exe: no such file"), std::string::npos) << r.output;
    // Media without one of the installer's own files would stop the
    // installer at start.
    ::mkdir((dir + "/assets").c_str(), 0777);
    WriteWholeFile(dir + "/assets/form.img", std::string(6300, '\1'));
    r = Media("--payload " + dir + "/payload --out " + dir + "/m --assets " + dir + "/assets");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("is missing"), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(dir + "/m"));
    r = Media("--payload " + dir + "/payload --out " + dir + "/payload");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("must not be the payload folder"), std::string::npos) << r.output;
}

}  // namespace

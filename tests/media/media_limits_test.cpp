// The limits of the installer's readers, checked by mavo-media before it
// writes anything: payloads just under and just over each.
#include "tools/mavo-media/media_limits.h"

#include "codec/checksum_list.h"
#include "tests/support/sim_world.h"
#include "tests/support/tool_run.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using mm::ChecksumListMost;
using mm::PlannedFile;

ToolRun Media(const std::string& args) { return RunCommand(std::string(MAVO_MEDIA_EXE) + " " + args + " 2>&1"); }

// A file of a name of exactly length bytes, "u\<number>xxx.txt".
PlannedFile Named(std::size_t number, std::size_t length, std::int64_t size = 0) {
    std::string name = "u\\" + std::to_string(number);
    name += std::string(length - name.size() - 4, 'x') + ".txt";
    std::string packed = name;
    packed.back() = 'Z';
    return {name, packed, size};
}

// Files of names of 247 bytes (the most that fits C:\mavo) whose setup.crc
// is exactly bytes long: the last two lines take up the rest.
std::vector<PlannedFile> ListOf(std::size_t bytes) {
    const std::size_t line = mm::ChecksumListBytes({Named(0, 247)}) - mm::ChecksumListBytes({});
    std::vector<PlannedFile> files;
    // The end line's count grows by a digit now and then: a line's room.
    const std::size_t full = (bytes - mm::ChecksumListBytes({})) / line - 1;
    for (std::size_t i = 0; i < full; ++i) files.push_back(Named(i, 247));
    files.push_back(Named(files.size(), 100));
    files.push_back(Named(files.size(), 100));
    std::size_t rest = bytes - mm::ChecksumListBytes(files);
    // A line grows by two bytes a name byte, and by one for a size of two digits.
    for (PlannedFile* f : {&files[files.size() - 2], &files.back()}) {
        std::size_t grow = std::min<std::size_t>(rest / 2, 147);
        *f = Named(f == &files.back() ? files.size() - 1 : files.size() - 2, 100 + grow, rest % 2 == 1 ? 10 : 0);
        rest = bytes - mm::ChecksumListBytes(files);
    }
    return files;
}

// The installer's own reader of setup.crc, on the list these files make.
ChecksumListState InstallerReads(const std::vector<PlannedFile>& files) {
    ChecksumList list;
    for (const PlannedFile& f : files) list.entries.push_back({f.packed, f.name, static_cast<std::int32_t>(f.size), 0, std::string(64, 'a')});
    const std::string path = FreshFolder("media-limits-list") + "/setup.crc";
    WriteWholeFile(path, FormatChecksumList(list));
    ChecksumList read;
    std::string why;
    return ReadChecksumList(path, read, why);
}

TEST(MediaLimits, EachLimitHoldsUpToItsLastByte) {
    struct Case {
        const char* what;
        std::vector<PlannedFile> files;
        std::string folder;
        const char* problem;  // null: none
    };
    const std::vector<PlannedFile> under = ListOf(ChecksumListMost), over = ListOf(ChecksumListMost + 1);
    const Case cases[] = {
        {"a path of 255 bytes with C:\\mavo", {Named(1, 247)}, "C:\\mavo", nullptr},
        {"a path of 256 bytes with C:\\mavo", {Named(1, 248)}, "C:\\mavo", "248 bytes, over 255 with the default folder C:\\mavo (7 bytes)"},
        {"a path of 255 bytes in a drive's root", {Named(1, 252)}, "C:\\", nullptr},
        {"a path of 256 bytes in a drive's root", {Named(1, 253)}, "C:\\", "253 bytes, over 255 with the default folder C:\\ (3"},
        {"a product's longer folder", {Named(1, 224)}, "C:\\Program Files\\Hoc Tieng Anh", nullptr},
        {"a product's longer folder, a byte over", {Named(1, 225)}, "C:\\Program Files\\Hoc Tieng Anh",
         "225 bytes, over 255 with the default folder C:\\Program Files\\Hoc Tieng Anh (30 bytes)"},
        {"setup.crc of 16 MiB", under, "C:\\mavo", nullptr},
        {"setup.crc of 16 MiB and a byte", over, "C:\\mavo", "past the 16777216 bytes (16 MiB) the installer reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> problems = mm::MediaLimitProblems(c.files, c.folder);
        if (c.problem == nullptr) {
            EXPECT_TRUE(problems.empty()) << problems[0];
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        // The file named is the first one past the limit: here the last.
        EXPECT_NE(problems[0].find(c.files.back().name), std::string::npos) << problems[0];
    }
    // The list's bytes and its limit are the installer's reader's own.
    ASSERT_EQ(mm::ChecksumListBytes(under), ChecksumListMost);
    ASSERT_EQ(mm::ChecksumListBytes(over), ChecksumListMost + 1);
    EXPECT_EQ(InstallerReads(under), ChecksumListRead);
    EXPECT_EQ(InstallerReads(over), ChecksumListDamaged);
}

// The build itself: nothing is packed, nothing written, the limit and the
// file named.
TEST(MediaLimits, ABuildPastTheListsSizeIsRefusedBeforeAnythingIsWritten) {
    const std::string dir = FreshFolder("media-limits-build");
    ::mkdir((dir + "/payload").c_str(), 0777);
    ::mkdir((dir + "/payload/u").c_str(), 0777);
    const std::vector<PlannedFile> over = ListOf(ChecksumListMost + 1);
    for (const PlannedFile& f : over) {
        std::FILE* out = std::fopen((dir + "/payload/u/" + f.name.substr(2)).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        if (f.size > 0) std::fwrite("0123456789", 1, static_cast<std::size_t>(f.size), out);
        std::fclose(out);
    }
    ToolRun r = Media("--payload " + dir + "/payload --out " + dir + "/media");
    EXPECT_EQ(r.code, 1) << r.output.substr(0, 2000);
    // setup.inf lists the files in name order: the last of them passes it.
    std::string last;
    for (const PlannedFile& f : over) last = std::max(last, f.name);
    EXPECT_NE(r.output.find("\"" + last + "\" (file " + std::to_string(over.size()) + " of " +
                            std::to_string(over.size()) + ") takes setup.crc past the 16777216 bytes"),
              std::string::npos)
        << r.output.substr(0, 2000);
    EXPECT_NE(r.output.find("refused: nothing was written"), std::string::npos);
    struct stat st;
    EXPECT_NE(::stat((dir + "/media").c_str(), &st), 0);
}

}  // namespace

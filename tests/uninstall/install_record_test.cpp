// The install record: what the writer writes reads back as it was, and
// everything else (a damaged record, one of another product, one naming a
// path outside its folders) is refused with a reason.
#include "installer/install_record.h"

#include "codec/checksum_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Tests the text form of the install record by going through FormatInstallRecord and
// ParseInstallRecord in both directions. A full sample is written, read and written again, and a
// nearly empty one must read too. Bad texts are then made from the sample or built by hand, and
// each must be refused with the expected reason and an emptied result. Most of the hand-built ones
// get a matching end line, so that the parser reaches the fault under test instead of stopping at
// the checksum. The last test checks IsBelowFolder on its own.
InstallRecord Sample() {
    InstallRecord r;
    r.product = "MAVO";
    // The second folder has a space and UTF-8 bytes in it. The path comes last on a record line,
    // so a space inside it ends no field.
    r.folders = {"C:\\mavo", "D:\\Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t"};
    r.utf8Names = true;
    // Path, size and CRC-32, each file below one of the two folders as the parser asks. The last
    // file is empty: its size is 0, and so is the CRC-32 of no bytes.
    r.files = {{"C:\\mavo\\userinfo.inp", 38, 0x6cc9c9bf},
               {"C:\\mavo\\lessons\\one.dat", 90000, 0x7198a91e},
               {"D:\\Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t\\main.exe", 0, 0}};
    r.links = {{"C:\\Users\\Nguy\xE1\xBB\x85n\\Desktop\\MAVO.lnk", 1234, 0xdeadbeef}};
    r.own = {{"vn.bin", 4096, 0xb1551a3d}};
    r.entry = std::string(UninstallKeyPrefix) + "MAVO";
    return r;
}

// The text of a record with its end line made right again, as a writer of
// the damaged content would have written it.
std::string Resealed(const std::string& bodyWithHeader, int lines) {
    char crc[16];
    // The checksum covers the text from the format line up to the end line, but not the end line
    // itself. %08x keeps leading zeros, so the field is eight digits wide whatever the value.
    std::snprintf(crc, sizeof crc, "%08x", Crc32Update(0, bodyWithHeader.data(), bodyWithHeader.size()));
    // The count leaves out the format line: the header used below has four lines, one added line
    // makes five, and the count passed is 4.
    return bodyWithHeader + "end " + std::to_string(lines) + " " + crc + "\r\n";
}

TEST(InstallRecord, WhatTheWriterWritesReadsBackTheSame) {
    const InstallRecord r = Sample();
    const std::string text = FormatInstallRecord(r);
    InstallRecord back;
    std::string why;
    ASSERT_TRUE(ParseInstallRecord(text, "MAVO", back, why)) << why;
    // Comparing the rewritten text covers the written fields that are not checked one by one
    // below.
    EXPECT_EQ(FormatInstallRecord(back), text);
    EXPECT_EQ(back.files.size(), 3u);
    EXPECT_EQ(back.files[1].size, 90000);
    EXPECT_EQ(back.files[1].crc, 0x7198a91eu);
    EXPECT_EQ(back.links[0].path, r.links[0].path);
    EXPECT_TRUE(back.utf8Names);
    EXPECT_EQ(back.entry, r.entry);
    // The first line names the format; every line ends in CR LF.
    EXPECT_EQ(text.rfind("MAVO install record 1\r\nproduct MAVO\r\nnames utf-8\r\nfolder C:\\mavo\r\n", 0), 0u);
}

TEST(InstallRecord, AnEmptyRecordOfAnInstallJustBegunReads) {
    InstallRecord r;
    // Only the product is set, so the parser must not insist on a folder, a file, a link or an
    // entry.
    r.product = "MAVO";
    InstallRecord back;
    std::string why;
    EXPECT_TRUE(ParseInstallRecord(FormatInstallRecord(r), "MAVO", back, why)) << why;
}

// One refusal case. The label goes into failure messages, and because only the start of the reason
// is compared, a plain "damaged" accepts whichever kind of damage the parser finds first.
struct BadRecord {
    const char* what;
    std::string text;
    const char* why;  // the start of the reason given
};

TEST(InstallRecord, DamagedForeignAndOutsideRecordsAreRefused) {
    const std::string good = FormatInstallRecord(Sample());
    // Valid as far as it goes, with C:\mavo as the one folder, so that what a case adds to it is
    // the fault being tested.
    const std::string header = "MAVO install record 1\r\nproduct MAVO\r\nnames bytes\r\nfolder C:\\mavo\r\n";
    std::string flipped = good;
    // The size 90000 becomes 80000. The line is still well formed and as long as before, so only
    // the checksum can show the change.
    flipped[good.find("90000")] = '8';
    std::string cut = good.substr(0, good.size() / 2);
    InstallRecord other = Sample();
    other.product = "Other";
    // The entry is changed with the product, so the record agrees with itself and differs only
    // from the MAVO asked for.
    other.entry = std::string(UninstallKeyPrefix) + "Other";
    const BadRecord cases[] = {
        {"empty", "", "not an install record"},
        {"another format", "MAVO checksums 1\r\nend 0 00000000\r\n", "not an install record"},
        {"a byte changed", flipped, "damaged: its own checksum"},
        {"cut in half", cut, "damaged"},
        {"LF alone", [&] {
             std::string s = good;
             // Takes out the CR alone and leaves a bare LF after the product line.
             s.erase(s.find("\r\nnames"), 1);
             return s;
         }(), "damaged"},
        {"another product", FormatInstallRecord(other), "the record of another product"},
        {"a file outside its folders", Resealed(header + "file 00000000 1 C:\\Windows\\win.ini\r\n", 4),
         "damaged: a line"},
        {"a file climbing out", Resealed(header + "file 00000000 1 C:\\mavo\\..\\boot.ini\r\n", 4), "damaged: a line"},
        {"a folder that is not a full path", Resealed(header + "folder mavo\r\n", 4), "damaged: a line"},
        {"a link that is not a shortcut", Resealed(header + "link 00000000 1 C:\\Users\\An\\Desktop\\a.exe\r\n", 4),
         "damaged: a line"},
        {"an own file in another folder", Resealed(header + "own 00000000 1 ..\\x.img\r\n", 4), "damaged: a line"},
        {"an entry of another key", Resealed(header + "entry Software\\Microsoft\\Windows\\Run\r\n", 4),
         "damaged: a line"},
        {"lines out of order", Resealed(header + "own 00000000 1 vn.bin\r\nfile 00000000 1 C:\\mavo\\a.dat\r\n", 5),
         "damaged: a line"},
        {"a size with a leading zero", Resealed(header + "file 00000000 01 C:\\mavo\\a.dat\r\n", 4), "damaged"},
        {"upper-case hex", Resealed(header + "file 0000000A 1 C:\\mavo\\a.dat\r\n", 4), "damaged"},
        {"a wrong line count", Resealed(header, 9), "damaged: its own checksum"},
        {"text after the end", good + "file 00000000 1 C:\\mavo\\x\r\n", "damaged"},
    };
    for (const BadRecord& c : cases) {
        // The record starts out full, so the emptiness check below shows that a refusal clears
        // what the caller passed in.
        InstallRecord r = Sample();
        std::string why;
        EXPECT_FALSE(ParseInstallRecord(c.text, "MAVO", r, why)) << c.what;
        // A search backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.what << ": " << why;
        EXPECT_TRUE(r.files.empty() && r.folders.empty()) << c.what << ": a refused record gives nothing";
    }
}

// The folder must match whole, without regard to case, and a backslash and a usable name must
// follow. So C:\mavo2\a.dat is not below C:\mavo although its text begins the same, and neither is
// the folder itself, with or without a trailing backslash. A "." part, the device name con and a
// forward slash are refused too, while a bare "C:" serves as a folder.
TEST(InstallRecord, PathsBelowAFolderAsWindowsComparesThem) {
    struct Case {
        const char* path;
        const char* folder;
        bool below;
    } cases[] = {
        {"C:\\mavo\\a.dat", "C:\\mavo", true},
        {"c:\\MAVO\\sub\\a.dat", "C:\\mavo", true},
        {"C:\\mavo2\\a.dat", "C:\\mavo", false},
        {"C:\\mavo", "C:\\mavo", false},
        {"C:\\mavo\\", "C:\\mavo", false},
        {"C:\\mavo\\.\\a.dat", "C:\\mavo", false},
        {"C:\\mavo\\con", "C:\\mavo", false},
        {"C:\\mavo/a.dat", "C:\\mavo", false},
        {"C:\\a.dat", "C:", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBelowFolder(c.path, c.folder), c.below) << c.path << " in " << c.folder;
}

}  // namespace

namespace {

// The journal of files placed since the record was written whole: its
// whole lines are taken, in order, and a line a killed write cut, a
// changed byte or a path outside the record's folders ends it there.
TEST(InstallJournal, WholeLinesAreTakenAndTheFirstBadOneEndsIt) {
    auto file = [](const std::string& path, std::int64_t size, std::uint32_t crc) {
        RecordedFile f;
        f.path = path;
        f.size = size;
        f.crc = crc;
        return f;
    };
    const std::string a = JournalLine(file("C:\\mavo\\a.dat", 10, 0x11111111));
    const std::string b = JournalLine(file("C:\\mavo\\sub\\b.dat", 20, 0x22222222));
    const std::string a2 = JournalLine(file("C:\\MAVO\\A.DAT", 11, 0x33333333));
    EXPECT_EQ(a, "j " + a.substr(2, 8) + " file 11111111 10 C:\\mavo\\a.dat\r\n");
    std::string changed = b;
    changed[changed.size() - 5] ^= 1;
    const std::string outside = JournalLine(file("C:\\Windows\\b.dat", 1, 1));
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> paths;  // the record's files after folding
        std::int64_t firstSize;
    } cases[] = {
        {"whole", a + b, {"C:\\mavo\\a.dat", "C:\\mavo\\sub\\b.dat"}, 10},
        {"placed again", a + b + a2, {"C:\\MAVO\\A.DAT", "C:\\mavo\\sub\\b.dat"}, 11},
        {"cut by a kill", a + b.substr(0, b.size() - 7), {"C:\\mavo\\a.dat"}, 10},
        {"a changed byte", a + changed + a2, {"C:\\mavo\\a.dat"}, 10},
        {"outside the folders", outside + a, {}, 0},
        {"not a journal", "hello\r\n" + a, {}, 0},
        {"empty", "", {}, 0},
    };
    for (const Case& c : cases) {
        InstallRecord r;
        r.product = "MAVO";
        r.folders = {"C:\\mavo"};
        FoldJournal(c.text, r);
        std::vector<std::string> paths;
        for (const RecordedFile& f : r.files) paths.push_back(f.path);
        EXPECT_EQ(paths, c.paths) << c.what;
        if (!r.files.empty()) {
            EXPECT_EQ(r.files[0].size, c.firstSize) << c.what;
        }
    }
}

}  // namespace

// How the media name their files: only our own first line with the mark
// on line 2 makes names UTF-8; every older list leaves them bytes. Then
// the typed folder and the names shown follow.
#include "tests/support/sim_world.h"

#include "installer/file_names.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(FileNames, OnlyOurListWithTheMarkSaysUtf8) {
    struct Case {
        const char* list;
        bool utf8;
    };
    const Case cases[] = {
        {"MAVO install list\r\none packed payload file a line, up to [end]; names in UTF-8\r\nx.txZ\r\n[end]\r\n", true},
        {"MAVO install list\none packed payload file a line, up to [end]; names in UTF-8\n[end]\n", true},
        {"MAVO install list\r\none packed payload file a line, up to [end]\r\nx.txZ\r\n[end]\r\n", false},
        {"[Setup]\r\nMAVO\r\nx.txZ\r\n[end]\r\n", false},
        {"[Setup]\r\none packed payload file a line, up to [end]; names in UTF-8\r\n[end]\r\n", false},
        {"MAVO install list\r\n; names in UTF-8 \r\n[end]\r\n", false},
        {"MAVO install list\r\n", false},
        {"", false},
    };
    fs::path old = fs::current_path();
    std::string dir = FreshFolder("file-names-kind");
    fs::current_path(dir);
    for (const Case& c : cases) {
        WriteWholeFile(dir + "/setup.inf", c.list);
        FileNamesUtf8 = !c.utf8;
        ReadFileNamesKind();
        EXPECT_EQ(FileNamesUtf8, c.utf8) << c.list;
    }
    fs::remove(dir + "/setup.inf");
    FileNamesUtf8 = true;
    ReadFileNamesKind();
    EXPECT_FALSE(FileNamesUtf8) << "no list: names are bytes";
    fs::current_path(old);
}

TEST(FileNames, TheTypedFolderAndTheShownNamesFollowTheMedia) {
    const std::string typed = "C:\\Th\xA5 m\xF4\x63";  // C:\Thư mục in the font's bytes
    FileNamesUtf8 = false;
    EXPECT_EQ(TypedFolderName(typed), typed);
    EXPECT_EQ(ShownFileName("b\xC3\xA0i.txZ"), "b\xC3\xA0i.txZ");
    FileNamesUtf8 = true;
    EXPECT_EQ(TypedFolderName(typed), "C:\\Thư mục");
    EXPECT_EQ(ShownFileName("bài học\\Ấn bản.txZ"), "b\xA7i h\xE4\x63\\?n b\xA8n.txZ");
    FileNamesUtf8 = false;
}

}  // namespace

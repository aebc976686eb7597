// mavo-media on a payload of mixed files: each file stored or packed as
// the rule says, the same media from every run, and --no-store for media
// the classic LZH tools must read.
#include "tests/support/install_media.h"
#include "tests/support/random_bytes.h"
#include "tests/support/sim_world.h"
#include "tests/support/our_program.h"
#include "tests/support/tool_run.h"
#include "codec/packed_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>

namespace {

ToolRun Media(const std::string& args) { return RunCommand(std::string(MAVO_MEDIA_EXE) + " " + args + " 2>&1"); }

const std::string Marker("\0MAVOS", 6);

struct File {
    const char* name;
    std::string bytes;
    bool stored;  // what the rule makes of it
};

std::vector<File> MixedPayload() {
    std::string noisy = RandomBytes(300000, 3);
    for (std::size_t i = 0; i < noisy.size(); i += 4) noisy[i] = 'a';  // saves well over 5 %
    return {
        {"lesson.txt", media::NoisyWords(1, 200000, 7), false},
        {"clip.avi", RandomBytes(2 << 20, 1), true},
        {"photo.jpg", media::SampleText(20000, 2) + RandomBytes((3 << 19) - 20000, 2), true},  // a header, then noise
        {"noisy.bin", noisy, false},
        {"empty.dat", "", true},
        {"x.txt", "x", true},
        {"mavo.exe", media::SampleText(1 << 21, 4), false},
    };
}

class MixedMedia : public ::testing::Test {
protected:
    void SetUp() override {
        dir = FreshFolder(std::string("media-mixed-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ::mkdir((dir + "/payload").c_str(), 0777);
        files = MixedPayload();
        for (const File& f : files) WriteWholeFile(dir + "/payload/" + f.name, f.bytes);
        // A Setup.exe of ours, so the media do not need the win32 build.
        WriteWholeFile(dir + "/Setup.exe", OurTinyProgram());
    }
    ToolRun Build(const std::string& out, const std::string& extra = "") {
        return Media("--payload " + dir + "/payload --out " + dir + "/" + out + " --setup " + dir + "/Setup.exe " + extra);
    }
    std::string Packed(const std::string& media, const File& f) {
        std::string name = f.name;
        return ReadWholeFile(dir + "/" + media + "/" + name.substr(0, name.size() - 1) + "Z");
    }
    std::string dir;
    std::vector<File> files;
};

TEST_F(MixedMedia, EachFileTakesThePathTheRuleSays) {
    ToolRun r = Build("media", "--jobs 3");
    ASSERT_EQ(r.code, 0) << r.output;
    ToolRun list = Media("list " + dir + "/media");
    ASSERT_EQ(list.code, 0) << list.output;
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        std::string packed = Packed("media", f);
        std::string name = f.name;
        bool marked = packed.compare(1 + name.size(), Marker.size(), Marker) == 0;
        EXPECT_EQ(marked, f.stored);
        if (f.stored) EXPECT_TRUE(packed.substr(PackedHeaderSize) == f.bytes);
        else EXPECT_LT(packed.size(), f.bytes.size() * 95 / 100 + PackedHeaderSize);
        std::string line = list.output.substr(list.output.find(name.substr(0, name.size() - 1) + "Z "));
        line = line.substr(0, line.find('\n'));
        EXPECT_EQ(line.find(" stored  " + name) != std::string::npos, f.stored) << line;
        EXPECT_NE(r.output.find(name + " -> "), std::string::npos);
        EXPECT_EQ(r.output.find(name + " -> " + name.substr(0, name.size() - 1) + "Z (" + std::to_string(f.bytes.size()) +
                                " -> " + std::to_string(packed.size()) + " bytes, stored)") != std::string::npos,
                  f.stored)
            << r.output;
    }
    ToolRun verify = Media("verify " + dir + "/media");
    EXPECT_NE(verify.output.find("ok   clip.avZ: installs as clip.avi, 2097152 bytes, stored, SHA-256 "), std::string::npos)
        << verify.output;
    EXPECT_NE(verify.output.find("all is well (7 packed files checked)"), std::string::npos) << verify.output;

    // The same bytes from another run, with any number of processes.
    ASSERT_EQ(Build("again", "--jobs 1").code, 0);
    for (const File& f : files) EXPECT_TRUE(Packed("media", f) == Packed("again", f)) << f.name;
    EXPECT_EQ(ReadWholeFile(dir + "/media/setup.crc"), ReadWholeFile(dir + "/again/setup.crc"));
}

TEST_F(MixedMedia, NoStorePacksEveryFile) {
    ToolRun r = Build("media", "--no-store");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find(", stored"), std::string::npos) << r.output;
    ToolRun list = Media("list " + dir + "/media");
    EXPECT_EQ(list.output.find("stored"), std::string::npos) << list.output;
    for (const File& f : files) {
        std::string packed = Packed("media", f);
        std::string name = f.name;
        EXPECT_NE(packed.compare(1 + name.size(), Marker.size(), Marker), 0) << f.name;
        EXPECT_EQ(packed.compare(1 + name.size(), 256 - 1 - name.size(), std::string(256 - 1 - name.size(), '\0')), 0)
            << f.name << ": zeros after the name, as the classic packer wrote";
    }
    EXPECT_NE(Media("verify " + dir + "/media").output.find("all is well"), std::string::npos);
}

}  // namespace
